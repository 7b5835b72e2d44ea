#include "platform/folder_lock.h"

#include "platform/posix/lock_identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/file_error.h"
#include "store/os_file.h"

namespace pm {

namespace {

// 0 when the lock is ours, EWOULDBLOCK when another process holds it, else
// the error.
int Flock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Opens the lock file itself: a link in its place goes (a planted link
// would make us create or lock a file elsewhere), and a pipe or a device is
// refused rather than waited on.
int OpenLockFile(const std::filesystem::path& lock_file) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ThrowCreateError(lock_file, os::kNotRegularFile);
      }
      return fd;
    }
    if (errno == ENXIO || errno == EWOULDBLOCK) ThrowCreateError(lock_file, os::kNotRegularFile);
    struct stat st;
    if (errno != ELOOP || ::lstat(lock_file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      ThrowCreateError(lock_file, errno);
    if (::unlink(lock_file.c_str()) != 0 && errno != ENOENT) ThrowCreateError(lock_file, errno);
  }
  ThrowCreateError(lock_file, ELOOP);
}

}  // namespace

bool IsFileNamed(int fd, const std::filesystem::path& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

std::unique_ptr<FolderLock> FolderLock::TryAcquire(const std::filesystem::path& lock_file) {
  std::unique_ptr<FolderLock> lock(new FolderLock());
  // The folder itself is locked too: its identity does not change when
  // somebody deletes the lock file, so a run that makes a new lock file
  // still finds the folder held. Where folders cannot be locked (some
  // network file systems), the lock file alone guards it.
  const std::filesystem::path folder = lock_file.parent_path().empty() ? "." : lock_file.parent_path();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const int e = Flock(dir);
    if (e == EWOULDBLOCK) {
      ::close(dir);
      return nullptr;
    }
    if (e == 0)
      lock->folder_handle_ = dir;
    else
      ::close(dir);
  }
  // Read-write: on network file systems an exclusive lock needs a file open
  // for writing. Never removed, so every Pacemark locks the same file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = OpenLockFile(lock_file);
    if (const int e = Flock(fd); e != 0) {
      ::close(fd);
      if (e == EWOULDBLOCK) return nullptr;
      ThrowFileError(e, lock_file);
    }
    // The lock counts only on the file the name stands for now: one deleted
    // (or replaced) after we opened it guards nothing, so take the new one.
    if (IsFileNamed(fd, lock_file)) {
      lock->handle_ = fd;
      return lock;
    }
    ::close(fd);
  }
  return nullptr;  // the name keeps changing under us: somebody else is there
}

std::unique_ptr<FolderLock> FolderLock::TryAcquireToRead(const std::filesystem::path& lock_file) {
  std::unique_ptr<FolderLock> lock(new FolderLock());
  const std::filesystem::path folder = lock_file.parent_path().empty() ? "." : lock_file.parent_path();
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    const int e = Flock(dir);
    if (e == EWOULDBLOCK) {
      ::close(dir);
      return nullptr;
    }
    if (e == 0)
      lock->folder_handle_ = dir;
    else
      ::close(dir);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Opened as it is, never made nor replaced: a link or anything but a
    // regular file there is nobody's lock.
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == EACCES)
      fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return lock;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return lock;
    }
    if (const int e = Flock(fd); e != 0) {
      ::close(fd);
      if (e == EWOULDBLOCK) return nullptr;
      ThrowFileError(e, lock_file);
    }
    if (IsFileNamed(fd, lock_file)) {
      lock->handle_ = fd;
      return lock;
    }
    ::close(fd);
  }
  return nullptr;
}

FolderLock::~FolderLock() {
  // Closing the files drops the locks; the kernel does the same when the
  // process dies, however it dies.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  if (folder_handle_ >= 0) ::close(static_cast<int>(folder_handle_));
}

}  // namespace pm
