// On Windows the system asks a program to end through its windows, not
// through signals: at a log-off or shutdown the session manager's question
// reaches Qt as a commit-data request, and the close sequence runs then, on
// the user-interface thread, as when the window is closed.
#include "platform/close_signals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

namespace pm {

// No signals end a Windows program: nothing to hold.
void HoldCloseSignals() {}
void StopHoldingCloseSignals() {}

CloseSignals::CloseSignals(std::function<void()> on_request) : on_request_(std::move(on_request)) {
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp, [this](QSessionManager&) { on_request_(); });
}

CloseSignals::~CloseSignals() = default;

}  // namespace pm
