// The day's text and report files written on a thread of their own, so that
// the window answers while they are made. The work is handed everything it
// touches and shares nothing else with the session; the thread that started
// it takes the outcome back with Wait, and is told by `ended` that it may.
#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace pm {

class FilesWriter {
 public:
  // Starts `work` at once. `ended` (may be empty) runs on the writing thread
  // once the work has ended, unless Unhook came first.
  FilesWriter(std::function<void()> work, std::function<void()> ended);
  ~FilesWriter();  // waits for the work
  FilesWriter(const FilesWriter&) = delete;
  FilesWriter& operator=(const FilesWriter&) = delete;

  bool ended() const { return ended_.load(std::memory_order_acquire); }
  // Waits for the work; rethrows what it threw (once).
  void Wait();
  // No `ended` call after this returns: for a listener about to go away.
  void Unhook();

 private:
  void Run();

  std::function<void()> work_;
  std::mutex hook_lock_;
  std::function<void()> on_ended_;
  std::exception_ptr failure_;
  std::atomic<bool> ended_{false};
  std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace pm
