#include "platform/close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace pm {

namespace {

// Read and written by the handler, on whichever thread the signal lands:
// lock-free atomics, which a handler may touch.
std::atomic<int> g_write_end{-1};  // the pipe's end the handler writes to
std::atomic<int> g_held{0};        // the first end request seen, 0 for none
int g_read_end = -1;
constexpr int kSignals[] = {SIGTERM, SIGHUP};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: a note of the request, then one write when the pipe
// is there, errno kept. A full pipe already holds a request, so a failed
// write loses nothing. The note comes first: a pipe made after it was read
// as missing then finds the note.
void OnSignal(int sig) {
  const int saved = errno;
  int none = 0;
  g_held.compare_exchange_strong(none, sig);
  if (const int fd = g_write_end.load(); fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

void SetAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace

void HoldCloseSignals() { SetAction(OnSignal); }

void StopHoldingCloseSignals() {
  SetAction(SIG_DFL);
  if (const int held = g_held.exchange(0); held != 0) ::raise(held);
}

CloseSignals::CloseSignals(std::function<void()> on_request) : on_request_(std::move(on_request)) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
    StopHoldingCloseSignals();  // no pipe: the signals keep their default action
    return;
  }
  g_read_end = ends[0];
  notifier_ = std::make_unique<QSocketNotifier>(g_read_end, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char buffer[64];
    while (::read(g_read_end, buffer, sizeof buffer) > 0) {
    }
    if (on_request_) on_request_();
  });
  g_write_end.store(ends[1]);
  SetAction(OnSignal);
  // A request held from before: the event loop hands it over as any other.
  if (g_held.exchange(0) != 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(ends[1], &byte, 1);
  }
}

CloseSignals::~CloseSignals() {
  SetAction(SIG_DFL);
  notifier_.reset();
  if (const int fd = g_write_end.exchange(-1); fd >= 0) ::close(fd);
  if (g_read_end >= 0) ::close(g_read_end);
  g_read_end = -1;
  g_held.store(0);
}

}  // namespace pm
