/*
 * Passes file operations through one replaceable pointer, so the code above never calls the system
 * directly for them. Files() returns whichever layer that pointer names at the moment; at start it
 * is the stateless one here, which forwards nearly every call to the matching os:: function. A
 * ScopedFileLayer swaps the pointer and puts it back, so nested ones must end in reverse order of
 * their creation.
 */
#include "store/file_layer.h"

#include <system_error>

namespace pm {
namespace fs = std::filesystem;

namespace {

class OsFileLayer final : public FileLayer {
 public:
  int OpenRead(const fs::path& path, os::FileHandle& file) override { return os::OpenRead(path, file); }
  int OpenWrite(const fs::path& path, os::WriteOpen how, os::FileHandle& file) override {
    return os::OpenWrite(path, how, file);
  }
  int Read(os::FileHandle file, void* buffer, std::size_t n, std::size_t& got) override {
    return os::ReadSome(file, buffer, n, got);
  }
  int ReadAt(os::FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) override {
    return os::ReadAt(file, buffer, n, offset, got);
  }
  int Write(os::FileHandle file, const void* data, std::size_t n) override { return os::WriteAll(file, data, n); }
  int Sync(os::FileHandle file) override { return os::SyncToDisk(file); }
  int Close(os::FileHandle file) override { return os::CloseFile(file); }
  int MapForRead(os::FileHandle file, os::MappedBytes& view) override { return os::MapFile(file, view); }
  int Unmap(const os::MappedBytes& view) override { return os::UnmapFile(view); }
  int Rename(const fs::path& from, const fs::path& to) override { return os::RenameReplacing(from, to); }
  int Remove(const fs::path& path) override { return os::RemoveFile(path); }
  int SyncFolder(const fs::path& folder) override { return os::SyncFolder(folder); }
  int List(const fs::path& folder, std::vector<fs::path>& names) override {
    // Emptied first, so a folder that cannot be opened leaves no names from an earlier call.
    names.clear();
    std::error_code ec;
    // The error_code forms report a failed open or step through `ec` instead of throwing; a
    // failure midway ends the loop with the names found so far still in the list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename());
    return ec ? ec.value() : 0;
  }
  int KeepMode(const fs::path& like, os::FileHandle file) override { return os::KeepMode(like, file); }
  int MakeFolder(const fs::path& path) override { return os::MakeFolder(path); }
};

OsFileLayer g_real;
FileLayer* g_current = &g_real;

}  // namespace

FileLayer& RealFileLayer() { return g_real; }
FileLayer& Files() { return *g_current; }

// `layer` is kept by address, not copied, so it must outlive this object.
ScopedFileLayer::ScopedFileLayer(FileLayer& layer) : previous_(g_current) { g_current = &layer; }
ScopedFileLayer::~ScopedFileLayer() { g_current = previous_; }

}  // namespace pm
