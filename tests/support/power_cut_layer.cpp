/*
 * Passes file calls on to the real layer while keeping, under one mutex, a record of how much of
 * each written file has been synced and which name changes no folder sync has covered yet. A call
 * that changes something first asks PowerOn, which counts it and has it refused with EIO once the
 * cut is reached; the record moves on only after the real call has succeeded. ApplyCut finally
 * plays that record back onto the real files and then forgets it.
 */
#include "support/power_cut_layer.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace pm::test {
namespace fs = std::filesystem;

namespace {
// Normalised as SyncFolder normalises its argument, so that "d/./a" and "d/a" are both noted under
// "d" and one sync clears them.
fs::path FolderOf(const fs::path& path) { return path.lexically_normal().parent_path(); }

std::string Bytes(const fs::path& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > limit) bytes.resize(static_cast<std::size_t>(limit));
  return bytes;
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Looks at the name itself without following a link, so a link to nothing still counts as
// existing.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}
}  // namespace

// The caller holds mutex_. Refused calls are counted too: with cut_at_ 3, calls 1 and 2 go
// through, and call 3 and all later ones are refused.
bool PowerCutLayer::PowerOn() {
  ++changes_;
  return cut_at_ == 0 || changes_ < cut_at_;
}

// Entries with an empty path no longer own a name and must not match. Paths are compared as
// spelled, not normalised.
PowerCutLayer::Written* PowerCutLayer::LiveAt(const fs::path& path) {
  for (auto& w : written_)
    if (!w->path.empty() && w->path == path) return w.get();
  return nullptr;
}

// Reads the real file, so it must run before the call that changes or removes it. A file with no
// record here counts as durable in full.
std::optional<std::string> PowerCutLayer::DurableBytesAt(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
  const Written* w = LiveAt(path);
  return Bytes(path, w ? w->synced : UINT64_MAX);
}

void PowerCutLayer::Note(const fs::path& in_folder, NameChange change) {
  unsynced_[in_folder].push_back(std::move(change));
}

int PowerCutLayer::OpenRead(const fs::path& path, os::FileHandle& file) { return real_.OpenRead(path, file); }

int PowerCutLayer::OpenWrite(const fs::path& path, os::WriteOpen how, os::FileHandle& file) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  const bool existed = Exists(path);
  std::optional<std::string> before;
  if (existed) before = DurableBytesAt(path);
  const int e = real_.OpenWrite(path, how, file);
  if (e != 0) return e;
  if (Written* old = LiveAt(path)) old->path.clear();  // the name holds a file of this open now
  auto w = std::make_unique<Written>();
  w->path = path;
  if (!existed) {
    Note(FolderOf(path), {NameChange::kCreated, path, {}, std::nullopt});
  } else if (how == os::WriteOpen::kAppend && before) {
    // An untouched file of 100 bytes starts at 100 and 100; 20 more bytes make size 120, and until
    // a sync the cut takes it back to 100.
    w->size = w->synced = before->size();  // what it held stays durable
  }
  // A file emptied in place is durable only as far as it is synced again.
  open_[file] = w.get();
  written_.push_back(std::move(w));
  return 0;
}

int PowerCutLayer::Read(os::FileHandle file, void* buffer, std::size_t n, std::size_t& got) {
  return real_.Read(file, buffer, n, got);
}

int PowerCutLayer::ReadAt(os::FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) {
  return real_.ReadAt(file, buffer, n, offset, got);
}

int PowerCutLayer::Write(os::FileHandle file, const void* data, std::size_t n) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  const int e = real_.Write(file, data, n);
  if (e == 0)
    if (auto it = open_.find(file); it != open_.end()) it->second->size += n;
  return e;
}

int PowerCutLayer::Sync(os::FileHandle file) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  const int e = real_.Sync(file);
  if (e == 0)
    if (auto it = open_.find(file); it != open_.end()) it->second->synced = it->second->size;
  return e;
}

int PowerCutLayer::Close(os::FileHandle file) {
  // Closing only lets the handle go: it makes nothing durable, and a
  // program that died lets its handles go too.
  std::lock_guard<std::mutex> hold(mutex_);
  open_.erase(file);
  return real_.Close(file);
}

int PowerCutLayer::MapForRead(os::FileHandle file, os::MappedBytes& view) { return real_.MapForRead(file, view); }

int PowerCutLayer::Unmap(const os::MappedBytes& view) { return real_.Unmap(view); }

int PowerCutLayer::Rename(const fs::path& from, const fs::path& to) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  std::optional<std::string> replaced = DurableBytesAt(to);
  const int e = real_.Rename(from, to);
  if (e != 0) return e;
  // The replaced file must lose the name first; after the next line two entries would share it,
  // and this lookup could clear the wrong one.
  if (Written* old = LiveAt(to)) old->path.clear();
  if (Written* moved = LiveAt(from)) moved->path = to;
  Note(FolderOf(to), {NameChange::kRenamed, to, from, std::move(replaced)});
  return 0;
}

int PowerCutLayer::Remove(const fs::path& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  std::optional<std::string> bytes = DurableBytesAt(path);
  const int e = real_.Remove(path);
  if (e != 0) return e;
  if (Written* gone = LiveAt(path)) gone->path.clear();
  Note(FolderOf(path), {NameChange::kRemoved, path, {}, std::move(bytes)});
  return 0;
}

int PowerCutLayer::SyncFolder(const fs::path& folder) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  const int e = real_.SyncFolder(folder);
  // From here on the folder's changes are on the disk, so ApplyCut must not find them to undo.
  if (e == 0) unsynced_.erase(folder.lexically_normal());
  return e;
}

int PowerCutLayer::List(const fs::path& folder, std::vector<fs::path>& names) { return real_.List(folder, names); }

int PowerCutLayer::KeepMode(const fs::path& like, os::FileHandle file) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  return real_.KeepMode(like, file);
}

int PowerCutLayer::MakeFolder(const fs::path& path) {
  // A folder made and not synced may go in a cut; the trials start with
  // their folders in place, so none is undone here.
  std::lock_guard<std::mutex> hold(mutex_);
  if (!PowerOn()) return EIO;
  return real_.MakeFolder(path);
}

void PowerCutLayer::ApplyCut() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::error_code ec;
  // Files are shortened before any name is undone, because each path recorded here is the name the
  // file has now.
  for (const auto& w : written_)
    if (!w->path.empty() && fs::is_regular_file(fs::symlink_status(w->path, ec)))
      fs::resize_file(w->path, w->synced, ec);
  for (auto& [folder, changes] : unsynced_) {
    // Later changes rest on earlier ones: for "create t, rename t to a", a must go back to t
    // before t is removed.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      switch (it->kind) {
        case NameChange::kCreated: fs::remove(it->path, ec); break;
        case NameChange::kRenamed:
          fs::rename(it->path, it->from, ec);
          if (it->durable_bytes) Put(it->path, *it->durable_bytes);
          break;
        case NameChange::kRemoved:
          if (it->durable_bytes) Put(it->path, *it->durable_bytes);
          break;
      }
    }
  }
  unsynced_.clear();
  written_.clear();
  open_.clear();
}

}  // namespace pm::test
