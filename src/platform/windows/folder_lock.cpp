#include "platform/folder_lock.h"

#include "platform/windows/win_api.h"

#include "platform/windows/win_error.h"
#include "store/file_error.h"

namespace pm {

std::unique_ptr<FolderLock> FolderLock::TryAcquire(const std::filesystem::path& lock_file) {
  // Not shared for deletion: while we hold the file, nobody can delete it
  // and let a second run in with a new one.
  HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowCreateError(lock_file, ErrnoFromWindows(GetLastError()));
  OVERLAPPED at{};
  // One byte at offset 0 stands for the whole folder; the system drops the
  // lock when the handle closes, however the process ends.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD e = GetLastError();
    CloseHandle(h);
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return nullptr;
    ThrowFileError(ErrnoFromWindows(e), lock_file);
  }
  std::unique_ptr<FolderLock> lock(new FolderLock());
  lock->handle_ = reinterpret_cast<std::intptr_t>(h);
  return lock;
}

std::unique_ptr<FolderLock> FolderLock::TryAcquireToRead(const std::filesystem::path& lock_file) {
  std::unique_ptr<FolderLock> lock(new FolderLock());
  // Opened only when it is there: a missing lock file is nobody's.
  HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // Held open by somebody who shares it with nobody: in use.
    if (e == ERROR_SHARING_VIOLATION) return nullptr;
    return lock;
  }
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD e = GetLastError();
    CloseHandle(h);
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return nullptr;
    ThrowFileError(ErrnoFromWindows(e), lock_file);
  }
  lock->handle_ = reinterpret_cast<std::intptr_t>(h);
  return lock;
}

FolderLock::~FolderLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace pm
