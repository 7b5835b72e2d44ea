/*
 * Passes file calls on to a real layer, but lets one chosen call of one chosen kind report a set
 * error, so that failure paths can be run at will. Each override that can fail asks Fails, which
 * counts the calls of every kind and picks out the chosen one. Write and Close still do real work
 * when they fail; the others return the error without reaching the real layer.
 */
#include "support/faulty_file_layer.h"

namespace pm::test {
namespace fs = std::filesystem;

const char* FileCallName(FileCall call) {
  switch (call) {
    case FileCall::kOpenWrite: return "open for writing";
    case FileCall::kWrite: return "write";
    case FileCall::kSync: return "sync";
    case FileCall::kClose: return "close";
    case FileCall::kRename: return "rename";
    case FileCall::kRemove: return "remove";
    case FileCall::kSyncFolder: return "folder sync";
    case FileCall::kList: return "list";
    case FileCall::kMap: return "map";
    case FileCall::kOpenRead: return "open for reading";
    case FileCall::kRead: return "read";
    case FileCall::kKeepMode: return "mode copy";
    case FileCall::kMakeFolder: return "folder creation";
    // Names no call, so it shares the "?" below. Without a default label, compilers can warn when
    // a new kind has no case here.
    case FileCall::kCount: break;
  }
  return "?";
}

bool FaultyFileLayer::Fails(FileCall call) {
  // Calls may come from several threads. The lock covers the counting only and is released before
  // the real call runs.
  std::lock_guard<std::mutex> hold(mutex_);
  // Counted before the comparison, so the first call is number 1.
  const std::size_t n = ++counts_[static_cast<std::size_t>(call)];
  // The number must match exactly: with 2 chosen, call 1 and call 3 go through.
  if (call != fail_call_ || n != fail_at_) return false;
  failed_ = true;
  return true;
}

int FaultyFileLayer::OpenRead(const fs::path& path, os::FileHandle& file) {
  return Fails(FileCall::kOpenRead) ? error_ : real_.OpenRead(path, file);
}

int FaultyFileLayer::OpenWrite(const fs::path& path, os::WriteOpen how, os::FileHandle& file) {
  return Fails(FileCall::kOpenWrite) ? error_ : real_.OpenWrite(path, how, file);
}

int FaultyFileLayer::Read(os::FileHandle file, void* buffer, std::size_t n, std::size_t& got) {
  return Fails(FileCall::kRead) ? error_ : real_.Read(file, buffer, n, got);
}

// Shares its count with Read, so a chosen read number runs over both kinds of reading.
int FaultyFileLayer::ReadAt(os::FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) {
  return Fails(FileCall::kRead) ? error_ : real_.ReadAt(file, buffer, n, offset, got);
}

// A failing write of 5 bytes leaves 2 in the file, and one of 1 byte leaves none. The partial
// write's own result is dropped for the set error.
int FaultyFileLayer::Write(os::FileHandle file, const void* data, std::size_t n) {
  if (!Fails(FileCall::kWrite)) return real_.Write(file, data, n);
  // Part of the bytes reach the file, as on a disk that fills up midway.
  real_.Write(file, data, n / 2);
  return error_;
}

int FaultyFileLayer::Sync(os::FileHandle file) { return Fails(FileCall::kSync) ? error_ : real_.Sync(file); }

int FaultyFileLayer::Close(os::FileHandle file) {
  // The descriptor goes even when the close reports an error, as on POSIX.
  const int e = real_.Close(file);
  // Asked after the real close, so a close that fails by itself is counted too; the set error
  // takes the place of the real one.
  return Fails(FileCall::kClose) ? error_ : e;
}

int FaultyFileLayer::MapForRead(os::FileHandle file, os::MappedBytes& view) {
  return Fails(FileCall::kMap) ? error_ : real_.MapForRead(file, view);
}

// Has no kind of its own: it is neither counted nor made to fail.
int FaultyFileLayer::Unmap(const os::MappedBytes& view) { return real_.Unmap(view); }

// A failing rename leaves both names as they were, as a refused one would.
int FaultyFileLayer::Rename(const fs::path& from, const fs::path& to) {
  return Fails(FileCall::kRename) ? error_ : real_.Rename(from, to);
}

int FaultyFileLayer::Remove(const fs::path& path) { return Fails(FileCall::kRemove) ? error_ : real_.Remove(path); }

int FaultyFileLayer::SyncFolder(const fs::path& folder) {
  return Fails(FileCall::kSyncFolder) ? error_ : real_.SyncFolder(folder);
}

int FaultyFileLayer::List(const fs::path& folder, std::vector<fs::path>& names) {
  return Fails(FileCall::kList) ? error_ : real_.List(folder, names);
}

int FaultyFileLayer::KeepMode(const fs::path& like, os::FileHandle file) {
  return Fails(FileCall::kKeepMode) ? error_ : real_.KeepMode(like, file);
}

int FaultyFileLayer::MakeFolder(const fs::path& path) {
  return Fails(FileCall::kMakeFolder) ? error_ : real_.MakeFolder(path);
}

}  // namespace pm::test
