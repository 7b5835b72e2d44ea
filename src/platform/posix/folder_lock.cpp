#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "store/file_error.h"

namespace pm {

std::unique_ptr<FolderLock> FolderLock::TryAcquire(const std::filesystem::path& lock_file) {
  // Read-write: on network file systems an exclusive lock needs a file open
  // for writing. Never removed, so every Pacemark locks the same file.
  int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) ThrowCreateError(lock_file, errno);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      ::close(fd);
      return nullptr;
    }
    // A file system without locks (ENOLCK, EOPNOTSUPP): nobody can hold the
    // folder there, so the work goes on unguarded rather than not at all.
    break;
  }
  std::unique_ptr<FolderLock> lock(new FolderLock());
  lock->handle_ = fd;
  return lock;
}

FolderLock::~FolderLock() {
  // Closing the file drops the lock; the kernel does the same when the
  // process dies, however it dies.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace pm
