// Holds a background writing at its start until the test lets it go: a
// session's before_report_files hook, so that commands can be pressed while
// the report files are being written.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pm::test {

class WritingGate {
 public:
  // Opens, and waits for a writing still at the gate to leave it: declared
  // after the session's owner, a test that stops early does not hang.
  ~WritingGate() {
    Open();
    if (opener_.joinable()) opener_.join();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return inside_ == 0; });
  }
  // The hook: waits at the gate until it opens.
  std::function<void()> Hook() {
    return [this] {
      std::unique_lock<std::mutex> hold(lock_);
      reached_ = true;
      ++inside_;
      changed_.notify_all();
      changed_.wait(hold, [this] { return open_; });
      --inside_;
      changed_.notify_all();
    };
  }
  // Whether the writing has come to the gate, waiting up to `within`.
  bool Reached(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, within, [this] { return reached_; });
  }
  void Open() {
    const std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  // Opens from another thread after `delay`: for a command that waits for
  // the writing on the thread that would open it.
  void OpenAfter(std::chrono::milliseconds delay) {
    opener_ = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      Open();
    });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool reached_ = false, open_ = false;
  int inside_ = 0;
  std::thread opener_;
};

}  // namespace pm::test
