#include "app/files_writer.h"

#include <utility>

namespace pm {

FilesWriter::FilesWriter(std::function<void()> work, std::function<void()> ended)
    : work_(std::move(work)), on_ended_(std::move(ended)), thread_([this] { Run(); }) {}

FilesWriter::~FilesWriter() {
  Unhook();
  if (thread_.joinable()) thread_.join();
}

void FilesWriter::Run() {
  try {
    work_();
  } catch (...) {
    failure_ = std::current_exception();
  }
  ended_.store(true, std::memory_order_release);
  const std::lock_guard<std::mutex> hold(hook_lock_);
  if (on_ended_) on_ended_();
}

void FilesWriter::Wait() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void FilesWriter::Unhook() {
  const std::lock_guard<std::mutex> hold(hook_lock_);
  on_ended_ = nullptr;
}

}  // namespace pm
