// The system's requests to end the program (SIGTERM from a logout, a
// shutdown or `kill`; SIGHUP when the terminal goes) turned into a call on
// the user-interface thread, so the close sequence runs there as when the
// window is closed. The signal handler itself only writes one byte to a
// pipe; everything else happens in the event loop.
#pragma once
#include <functional>
#include <memory>

class QSocketNotifier;

namespace pm {

// From the program's first instruction on: a SIGTERM or SIGHUP that comes
// before a CloseSignals exists is held, not acted on, and the CloseSignals
// made later takes it as its first request, so a start interrupted this
// early still ends with the close sequence.
void HoldCloseSignals();
// For a program that ends without a window to close (a refused start): the
// signals get their default action back, and one held ends it now.
void StopHoldingCloseSignals();

class CloseSignals {
 public:
  // Needs a running Qt event loop to deliver `on_request`; one object per
  // program. The signals go back to their default action when it goes.
  explicit CloseSignals(std::function<void()> on_request);
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

 private:
  std::function<void()> on_request_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pm
