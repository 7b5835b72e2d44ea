// A child process that takes something (a lock, a guard) and holds it until
// it is killed, as another running Pacemark would; shared by the lock tests.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace pm::test {

class HoldingChild {
 public:
  // `take` runs in the child and says whether it got what it takes; the child
  // then waits, holding it, for the kill (it never returns, so nothing `take`
  // made is let go).
  explicit HoldingChild(const std::function<bool()>& take) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const char ok = take() ? 'y' : 'n';
      (void)!::write(fds[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char ok = 0;
    acquired_ = pid_ > 0 && ::read(fds[0], &ok, 1) == 1 && ok == 'y';
    ::close(fds[0]);
  }
  ~HoldingChild() { Kill(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  bool acquired() const { return acquired_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool acquired_ = false;
};

}  // namespace pm::test
