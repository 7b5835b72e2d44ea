// A file layer for tests: the real calls, counted by kind, with the Nth call
// of one kind made to fail, so a test can break a join, a split or a save at
// every step it takes.
#pragma once
#include <array>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include "store/file_layer.h"

namespace pm::test {

enum class FileCall {
  kOpenWrite,
  kWrite,
  kSync,
  kClose,
  kRename,
  kRemove,
  kSyncFolder,
  kList,
  kMap,
  kOpenRead,
  kRead,  // Read and ReadAt
  kKeepMode,
  kMakeFolder,
  kCount
};
const char* FileCallName(FileCall call);

class FaultyFileLayer final : public FileLayer {
 public:
  // Fails the `nth` call (from 1) of `call` with `error`; 0 fails none.
  void FailAt(FileCall call, std::size_t nth, int error = EIO) {
    std::lock_guard<std::mutex> hold(mutex_);
    fail_call_ = call;
    fail_at_ = nth;
    error_ = error;
  }
  std::size_t calls(FileCall call) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return counts_[static_cast<std::size_t>(call)];
  }
  bool failed() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_;
  }

  int OpenRead(const std::filesystem::path& path, os::FileHandle& file) override;
  int OpenWrite(const std::filesystem::path& path, os::WriteOpen how, os::FileHandle& file) override;
  int Read(os::FileHandle file, void* buffer, std::size_t n, std::size_t& got) override;
  int ReadAt(os::FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) override;
  int Write(os::FileHandle file, const void* data, std::size_t n) override;
  int Sync(os::FileHandle file) override;
  int Close(os::FileHandle file) override;
  int MapForRead(os::FileHandle file, os::MappedBytes& view) override;
  int Unmap(const os::MappedBytes& view) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Remove(const std::filesystem::path& path) override;
  int SyncFolder(const std::filesystem::path& folder) override;
  int List(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names) override;
  int KeepMode(const std::filesystem::path& like, os::FileHandle file) override;
  int MakeFolder(const std::filesystem::path& path) override;

 private:
  // Counts the call; true when it is the one to fail. Calls may come from
  // several threads.
  bool Fails(FileCall call);
  mutable std::mutex mutex_;
  std::array<std::size_t, static_cast<std::size_t>(FileCall::kCount)> counts_{};
  FileCall fail_call_ = FileCall::kCount;
  std::size_t fail_at_ = 0;
  int error_ = EIO;
  bool failed_ = false;
  FileLayer& real_ = RealFileLayer();
};

}  // namespace pm::test
