// One instance per user: a named mutex on Windows, and on POSIX an flock'ed
// file standing in for it. The system drops either when the holding process
// ends, however it ends, so a killed instance never blocks the next start.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

namespace pm {

class InstanceGuard {
 public:
  // `name` names the mutex, or is part of the lock file's name ("!Pacemark@@@"
  // for the program).
  explicit InstanceGuard(std::string name);
  ~InstanceGuard();  // closes the file, which releases a held lock
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Waits up to `timeout` for the lock. False only when another process held
  // it for the whole time; true when acquired, and also when the lock cannot
  // be set up at all (no usable folder, a file owned by someone else), since
  // only a time-out may stop a start. Keep the guard alive for the whole run.
  bool Acquire(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

  bool Held() const { return held_; }

#ifndef _WIN32
  // The per-user lock file: under XDG_RUNTIME_DIR when that is an absolute
  // folder, else in the temporary folder with the user id in the name.
  std::filesystem::path LockPath() const;
#endif

 private:
  std::string name_;
#ifdef _WIN32
  void* mutex_ = nullptr;  // HANDLE
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

}  // namespace pm
