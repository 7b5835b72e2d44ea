// An advisory lock on a file inside a working folder, held for the life of
// the object, so two Pacemarks never work on one folder at once.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

namespace pm {

class FolderLock {
 public:
  // Takes the lock on `lock_file` (created when missing) and checks that
  // the file locked is still the one of that name; nullptr when another
  // process holds it. FileError, naming the file and the reason, when it
  // cannot be opened or locked for any other reason.
  static std::unique_ptr<FolderLock> TryAcquire(const std::filesystem::path& lock_file);
  // The same for a command that only reads: nothing is created, neither the
  // lock file nor its folder. A missing folder or lock file is nobody's
  // (every holder makes the file), so the lock then holds only what there
  // is. nullptr when another process holds the folder.
  static std::unique_ptr<FolderLock> TryAcquireToRead(const std::filesystem::path& lock_file);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FolderLock() = default;
  std::intptr_t handle_ = -1;         // fd on POSIX, HANDLE on Windows
  std::intptr_t folder_handle_ = -1;  // POSIX: the folder's own lock
};

}  // namespace pm
