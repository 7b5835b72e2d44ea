// An advisory lock on a file inside a working folder, held for the life of
// the object, so two Pacemarks never work on one folder at once.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

namespace pm {

class FolderLock {
 public:
  // Takes the lock on `lock_file` (created when missing); nullptr when
  // another process holds it. FileError when the file cannot be created.
  static std::unique_ptr<FolderLock> TryAcquire(const std::filesystem::path& lock_file);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FolderLock() = default;
  std::intptr_t handle_ = -1;  // fd on POSIX, HANDLE on Windows
};

}  // namespace pm
