#include "store/os_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pm::os {

int OpenRead(const std::filesystem::path& path, FileHandle& file) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EACCES;
  }
  file = fd;
  return 0;
}

int OpenWrite(const std::filesystem::path& path, bool append, FileHandle& file) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  file = fd;
  return 0;
}

int ReadSome(FileHandle file, void* buffer, std::size_t n, std::size_t& got) {
  for (;;) {
    ssize_t r = ::read(static_cast<int>(file), buffer, n);
    if (r >= 0) {
      got = static_cast<std::size_t>(r);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int ReadAt(FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) {
  for (;;) {
    ssize_t r = ::pread(static_cast<int>(file), buffer, n, static_cast<off_t>(offset));
    if (r >= 0) {
      got = static_cast<std::size_t>(r);
      return 0;
    }
    if (errno == ESPIPE) {
      got = 0;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int WriteAll(FileHandle file, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(static_cast<int>(file), p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int SyncToDisk(FileHandle file) {
  if (::fsync(static_cast<int>(file)) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

int CloseFile(FileHandle file) {
  if (::close(static_cast<int>(file)) != 0 && errno != EINTR) return errno;
  return 0;
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return ENOENT;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::filesystem::path StoredName(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return path.filename();
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Root may write anything; a file nobody may write is read-only even so.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

bool IsRegularFile(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int MakeFolder(const std::filesystem::path& path) { return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno; }

}  // namespace pm::os
