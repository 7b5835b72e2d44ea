#include "store/os_file.h"

#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace pm::os {

namespace {
// Back to blocking reads and writes once the open itself cannot wait.
void Blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
}  // namespace

int OpenRead(const std::filesystem::path& path, FileHandle& file) {
  // Non-blocking open: a pipe with no writer would hold the open for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EACCES;
  }
  // Reading a regular file never waits, whatever the flag says: only other
  // kinds need it cleared, which spares two calls on each of a day's files.
  if (!known || !S_ISREG(st.st_mode)) Blocking(fd);
  file = fd;
  return 0;
}

int OpenWrite(const std::filesystem::path& path, WriteOpen how, FileHandle& file) {
  // The final name is never followed: a link planted there would send the
  // bytes outside the folder. Non-blocking, a pipe refuses at once (ENXIO)
  // instead of waiting for a reader.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  if (how == WriteOpen::kAppend) flags |= O_APPEND;
  if (how == WriteOpen::kCreateNew) flags |= O_EXCL;
  int fd = -1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    fd = ::open(path.c_str(), flags, 0644);
    if (fd >= 0 || errno != ELOOP || how == WriteOpen::kCreateNew) break;
    // ELOOP with O_NOFOLLOW: the name is a link. It goes, and the file is
    // made in its place; a folder link in the middle of the path gives
    // ELOOP too, but lstat then shows no link to remove.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return ELOOP;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  }
  if (fd < 0) return errno == ENXIO || errno == EWOULDBLOCK ? kNotRegularFile : errno;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kNotRegularFile;
  }
  if (how == WriteOpen::kReplace && st.st_nlink > 1) {
    // A file with other names (a hard link, a `cp -al` snapshot) keeps its
    // bytes for them: this name goes, and a file of its own is made here.
    ::close(fd);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
    return OpenWrite(path, WriteOpen::kCreateNew, file);
  }
  if (how == WriteOpen::kReplace && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  Blocking(fd);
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

int MapFile(FileHandle file, MappedBytes& view) {
  view = {};
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  if (st.st_size == 0) return 0;
  if (static_cast<std::uintmax_t>(st.st_size) > SIZE_MAX) return EFBIG;
  const auto size = static_cast<std::size_t>(st.st_size);
  // Not populated: populating is a long call before the first byte can be
  // read, while faults come a few pages at a time to whichever threads read
  // those pages, side by side.
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(file), 0);
  if (p == MAP_FAILED) return errno;
  view = {static_cast<const char*>(p), size};
  return 0;
}

void ForgetMappedPages(const char* data, std::size_t size) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
  // A failure leaves the pages mapped, which is only slower.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

int UnmapFile(const MappedBytes& view) {
  if (view.data == nullptr) return 0;
  return ::munmap(const_cast<char*>(view.data), view.size) == 0 ? 0 : errno;
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = 0;
  // Some file systems cannot sync a folder (EINVAL): their renames are as
  // durable as they get.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) e = errno;
  ::close(fd);
  return e;
}

int KeepMode(const std::filesystem::path& like, FileHandle file) {
  struct stat st;
  if (::lstat(like.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // The permission bits only: a set-user-ID bit is not the user's to pass on.
  return ::fchmod(static_cast<int>(file), st.st_mode & 0777) == 0 ? 0 : errno;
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

int IdentityOf(FileHandle file, FileIdentity& id) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) return errno;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return 0;
}

int IdentityOfName(const std::filesystem::path& path, FileIdentity& id) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return 0;
}

unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace pm::os
