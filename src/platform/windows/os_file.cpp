#include "store/os_file.h"

#include "platform/windows/win_api.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/windows/win_error.h"

namespace pm::os {

namespace {
HANDLE H(FileHandle f) { return reinterpret_cast<HANDLE>(f); }
FileHandle F(HANDLE h) { return reinterpret_cast<FileHandle>(h); }
int LastError() { return ErrnoFromWindows(GetLastError()); }

// A path that is not found because a file stands where a folder of it
// should be says so, as POSIX does.
int PathError(const std::filesystem::path& path, DWORD code) {
  if (code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY) {
    const DWORD parent = GetFileAttributesW(path.parent_path().c_str());
    if (parent != INVALID_FILE_ATTRIBUTES && !(parent & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
  }
  return ErrnoFromWindows(code);
}

// Other programs may read, write, rename or delete a file we hold open, as
// they may on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kChunk = 1u << 30;  // one call moves at most this much
}  // namespace

int OpenRead(const std::filesystem::path& path, FileHandle& file) {
  // A folder cannot be opened this way: it fails with access denied, as the
  // POSIX side reports a folder.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  file = F(h);
  return 0;
}

int OpenWrite(const std::filesystem::path& path, WriteOpen how, FileHandle& file) {
  // A link in the file's place is removed, not written through.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      how != WriteOpen::kCreateNew) {
    const BOOL gone =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!gone) return LastError();
  }
  if (how == WriteOpen::kReplace && attributes != INVALID_FILE_ATTRIBUTES &&
      !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    // A file with other names (hard links) keeps its bytes for them: this
    // name goes, and the file made here is one of its own.
    HANDLE probe = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      const bool linked = GetFileInformationByHandle(probe, &info) && info.nNumberOfLinks > 1;
      CloseHandle(probe);
      if (linked && !DeleteFileW(path.c_str())) return LastError();
    }
  }
  const DWORD disposition = how == WriteOpen::kCreateNew ? CREATE_NEW
                            : how == WriteOpen::kAppend  ? OPEN_ALWAYS
                                                         : CREATE_ALWAYS;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return PathError(path, GetLastError());
  // A device or a pipe opened by its name is no file to write reports to.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return kNotRegularFile;
  }
  if (how == WriteOpen::kAppend) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
      int e = LastError();
      CloseHandle(h);
      return e;
    }
  }
  file = F(h);
  return 0;
}

int ReadSome(FileHandle file, void* buffer, std::size_t n, std::size_t& got) {
  DWORD read = 0;
  DWORD ask = n > kChunk ? kChunk : static_cast<DWORD>(n);
  if (!ReadFile(H(file), buffer, ask, &read, nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) {  // the writer of a pipe has gone: its end
      got = 0;
      return 0;
    }
    return LastError();
  }
  got = read;
  return 0;
}

int ReadAt(FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) {
  got = 0;
  if (GetFileType(H(file)) != FILE_TYPE_DISK) return 0;
  // A positioned read moves a synchronous handle's position: put it back.
  LARGE_INTEGER zero{}, here{};
  if (!SetFilePointerEx(H(file), zero, &here, FILE_CURRENT)) return LastError();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  DWORD ask = n > kChunk ? kChunk : static_cast<DWORD>(n);
  const BOOL ok = ReadFile(H(file), buffer, ask, &read, &at);
  const DWORD error = ok ? 0 : GetLastError();
  SetFilePointerEx(H(file), here, nullptr, FILE_BEGIN);
  if (!ok && error != ERROR_HANDLE_EOF) return ErrnoFromWindows(error);
  got = read;
  return 0;
}

int WriteAll(FileHandle file, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    DWORD put = 0;
    DWORD ask = n > kChunk ? kChunk : static_cast<DWORD>(n);
    if (!WriteFile(H(file), p, ask, &put, nullptr)) return LastError();
    if (put == 0) return ENOSPC;
    p += put;
    n -= put;
  }
  return 0;
}

int SyncToDisk(FileHandle file) {
  if (FlushFileBuffers(H(file))) return 0;
  DWORD e = GetLastError();
  // A console or a pipe has no disk to reach.
  if (e == ERROR_INVALID_HANDLE || e == ERROR_INVALID_FUNCTION) return 0;
  return ErrnoFromWindows(e);
}

int CloseFile(FileHandle file) { return CloseHandle(H(file)) ? 0 : LastError(); }

int MapFile(FileHandle file, MappedBytes& view) {
  view = {};
  if (GetFileType(H(file)) != FILE_TYPE_DISK) return kNotRegularFile;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(H(file), &size)) return LastError();
  if (size.QuadPart == 0) return 0;  // an empty file cannot be mapped
  if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) return EFBIG;
  HANDLE mapping = CreateFileMappingW(H(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return LastError();
  void* p = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const int e = p == nullptr ? LastError() : 0;
  // The view keeps the mapping alive on its own.
  CloseHandle(mapping);
  if (e) return e;
  view = {static_cast<const char*>(p), static_cast<std::size_t>(size.QuadPart)};
  return 0;
}

// Nothing to do: the pages leave with the view.
void ForgetMappedPages(const char*, std::size_t) {}

int UnmapFile(const MappedBytes& view) {
  if (view.data == nullptr) return 0;
  return UnmapViewOfFile(view.data) ? 0 : LastError();
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through: the call returns once the new name is on the disk.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return LastError();
}

// The rename above is written through; nothing is left to force.
int SyncFolder(const std::filesystem::path&) { return 0; }

// Windows keeps no permission bits; the read-only attribute is refused
// before a replacement starts.
int KeepMode(const std::filesystem::path&, FileHandle) { return 0; }

int RemoveFile(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOENT;
  return DeleteFileW(path.c_str()) ? 0 : LastError();
}

std::filesystem::path StoredName(const std::filesystem::path& path) {
  // A listing of one name gives its stored spelling; a wildcard is no name.
  const std::wstring name = path.filename().wstring();
  if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) return {};
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(path.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return {};
  FindClose(h);
  return std::filesystem::path(found.cFileName);
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

bool IsRegularFile(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int MakeFolder(const std::filesystem::path& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return 0;
  return GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : LastError();
}

int IdentityOf(FileHandle file, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(H(file), &info)) return LastError();
  id = {info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | static_cast<std::uint64_t>(info.nFileIndexLow)};
  return 0;
}

int IdentityOfName(const std::filesystem::path& path, FileIdentity& id) {
  // No access asked: only the file's information is read, a link itself.
  HANDLE h = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  const int e = IdentityOf(reinterpret_cast<FileHandle>(h), id);
  CloseHandle(h);
  return e;
}

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace pm::os
