// The seam between the core's files and the operating system, chosen at run
// time: the real layer by default, a wrapper in tests that makes a chosen
// call fail (as a database engine's test environment does). Every call
// returns 0 or an error number in the errno convention; the core turns it
// into the user's text. One layer serves the whole program: it is put in
// place before any thread starts, and every layer may be called from several
// threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/os_file.h"

namespace pm {

class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual int OpenRead(const std::filesystem::path& path, os::FileHandle& file) = 0;
  virtual int OpenWrite(const std::filesystem::path& path, os::WriteOpen how, os::FileHandle& file) = 0;
  virtual int Read(os::FileHandle file, void* buffer, std::size_t n, std::size_t& got) = 0;
  virtual int ReadAt(os::FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) = 0;
  virtual int Write(os::FileHandle file, const void* data, std::size_t n) = 0;
  virtual int Sync(os::FileHandle file) = 0;
  virtual int Close(os::FileHandle file) = 0;
  // A read-only view of the open file's bytes (os::MapFile), and its end.
  virtual int MapForRead(os::FileHandle file, os::MappedBytes& view) = 0;
  virtual int Unmap(const os::MappedBytes& view) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Remove(const std::filesystem::path& path) = 0;
  // Makes the renames and removals done in `folder` durable.
  virtual int SyncFolder(const std::filesystem::path& folder) = 0;
  // The names of the folder's entries (not `.` and `..`).
  virtual int List(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names) = 0;
  // Gives the file being written the permission bits of `like` (a file it
  // will replace); nothing when `like` is no regular file.
  virtual int KeepMode(const std::filesystem::path& like, os::FileHandle file) = 0;
  // Creates the folder `path`; EEXIST when something of that name is there.
  virtual int MakeFolder(const std::filesystem::path& path) = 0;
};

// The operating system's own calls.
FileLayer& RealFileLayer();
// The layer the core uses now.
FileLayer& Files();

// Puts `layer` in place for the object's life, then the one before it.
class ScopedFileLayer {
 public:
  explicit ScopedFileLayer(FileLayer& layer);
  ~ScopedFileLayer();
  ScopedFileLayer(const ScopedFileLayer&) = delete;
  ScopedFileLayer& operator=(const ScopedFileLayer&) = delete;

 private:
  FileLayer* previous_;
};

}  // namespace pm
