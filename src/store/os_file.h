// The operating system's file calls that the core's files stand on, behind one
// seam: POSIX descriptors on Linux, handles opened through the wide-character
// API on Windows (so any path works). The implementations live in
// platform/posix and platform/windows. Every call returns 0 or an error number
// in the errno convention (Windows codes are mapped to it), which the core
// turns into the user's text.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pm::os {

using FileHandle = std::intptr_t;  // a descriptor on POSIX, a HANDLE on Windows
inline constexpr FileHandle kNoFile = -1;

// What a file opened for writing is, where nothing may be written through a
// link or wait on a special file.
enum class WriteOpen {
  kReplace,    // created, or emptied when it exists
  kAppend,     // created, or kept with writing at its end
  kCreateNew,  // created; EEXIST when anything of that name is there
};
// The error of a name that is there but no regular file (a pipe, a socket,
// a device): it is never written to or waited on.
inline constexpr int kNotRegularFile = ENXIO;

// Opens an existing file for reading; EACCES when `path` is a folder. A pipe
// without a writer is not waited for: it reads as empty.
int OpenRead(const std::filesystem::path& path, FileHandle& file);
// Opens `path` for writing as `how` says. A symbolic link in its place is
// removed, not followed, and a regular file made there; so is a file that
// has other names (hard links) when it is to be replaced, so they keep their
// bytes. Anything else that is no regular file gives kNotRegularFile.
int OpenWrite(const std::filesystem::path& path, WriteOpen how, FileHandle& file);
// Reads up to n bytes into `got`, 0 only at the end of the file.
int ReadSome(FileHandle file, void* buffer, std::size_t n, std::size_t& got);
// Reads up to n bytes at `offset` into `got` without moving the file's
// position; `got` is 0 at the end, and where the file has no positions (a
// pipe).
int ReadAt(FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got);
// Writes all n bytes or fails.
int WriteAll(FileHandle file, const void* data, std::size_t n);
// Forces what was written to the disk. Files that cannot be synced (not on a
// disk, on a read-only medium) give 0: there is nothing more to wait for.
int SyncToDisk(FileHandle file);
// Closes the file; an interrupted close still closed it and gives 0.
int CloseFile(FileHandle file);

// A file's bytes mapped read-only into memory.
struct MappedBytes {
  const char* data = nullptr;
  std::size_t size = 0;
};
// Maps the whole of the open regular file `file` as it is now; an empty file
// gives no bytes and no mapping. The view outlives the file's closing, until
// UnmapFile. A file that cannot be mapped (a pipe, a device) gives an error:
// its reader reads it instead.
int MapFile(FileHandle file, MappedBytes& view);
int UnmapFile(const MappedBytes& view);
// The mapped bytes [data, data + size) of a view are read and not wanted
// again soon: the whole pages among them may leave the process (a later read
// maps them again, with the same bytes), so the unmapping has less to undo.
void ForgetMappedPages(const char* data, std::size_t size);

// Renames `from` to `to`, replacing `to` when it exists, in one step (on
// Windows written through to the disk before it returns).
int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Forces the renames and removals done in `folder` to the disk (POSIX: the
// folder's own sync; Windows' renames are written through already).
int SyncFolder(const std::filesystem::path& folder);
// Gives the open file the permission bits of the regular file `like`;
// nothing to do (0) when `like` is missing or no regular file.
int KeepMode(const std::filesystem::path& like, FileHandle file);
// Removes the file `path` (a link itself, not its target); ENOENT when there
// is no file of that name (nothing, or a folder).
int RemoveFile(const std::filesystem::path& path);
// The name under which the file system holds the last component of `path`
// (a link itself, not its target); empty when there is nothing of that name.
// Where names are matched ignoring case (Windows) it is the stored spelling,
// which may differ from the one asked for.
std::filesystem::path StoredName(const std::filesystem::path& path);
// A file marked read-only, that a replacement must leave alone: no write
// permission for anybody, or none for us (the read-only attribute on Windows).
bool IsReadOnlyFile(const std::filesystem::path& path);
// A regular file, or a link to one.
bool IsRegularFile(const std::filesystem::path& path);
// Creates the folder `path`; EEXIST when something of that name is there.
int MakeFolder(const std::filesystem::path& path);

// What tells one file from another: the device (volume) it lies on and its
// number there. A name can be taken over by something else; the identity of
// what a writer made cannot.
struct FileIdentity {
  std::uint64_t device = 0, number = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the open file.
int IdentityOf(FileHandle file, FileIdentity& id);
// The identity of what `path` names (a link itself, not its target); ENOENT
// when nothing is there.
int IdentityOfName(const std::filesystem::path& path, FileIdentity& id);

// The processor cores this process may run on (at least 1): those of its
// affinity, which a container or a `taskset` may keep below the machine's.
unsigned UsableCores();

}  // namespace pm::os
