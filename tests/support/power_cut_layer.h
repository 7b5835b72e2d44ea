// A file layer for tests that models a power cut, as a database engine's
// fault-injection environment does: it remembers what has not reached the
// disk (a file's bytes written after its last sync; a folder's creations,
// renames and removals since the folder's last sync) and, once the power is
// cut, puts the files as the disk would hold them then. A trial cuts the
// power before each call that changes a file, in turn, and shows that the
// order of syncs and renames leaves every report somewhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/file_layer.h"

namespace pm::test {

class PowerCutLayer final : public FileLayer {
 public:
  // The power goes before the `nth` call (from 1) that changes a file or a
  // name: that call and every one after it fail with EIO and change
  // nothing. 0: the power stays on (the calls are only counted).
  void CutBefore(std::size_t nth) {
    std::lock_guard<std::mutex> hold(mutex_);
    cut_at_ = nth;
  }
  // The changing calls made (or refused) so far.
  std::size_t changes() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return changes_;
  }
  bool cut() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return cut_at_ != 0 && changes_ >= cut_at_;
  }
  // Leaves the files as the disk holds them after the cut: each file written
  // through the layer cut back to what its last sync made durable (nothing,
  // when it was never synced), then each folder's unsynced creations,
  // renames and removals undone, the latest first.
  void ApplyCut();

  int OpenRead(const std::filesystem::path& path, os::FileHandle& file) override;
  int OpenWrite(const std::filesystem::path& path, os::WriteOpen how, os::FileHandle& file) override;
  int Read(os::FileHandle file, void* buffer, std::size_t n, std::size_t& got) override;
  int ReadAt(os::FileHandle file, void* buffer, std::size_t n, std::uint64_t offset, std::size_t& got) override;
  int Write(os::FileHandle file, const void* data, std::size_t n) override;
  int Sync(os::FileHandle file) override;
  int Close(os::FileHandle file) override;
  int MapForRead(os::FileHandle file, os::MappedBytes& view) override;
  int Unmap(const os::MappedBytes& view) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Remove(const std::filesystem::path& path) override;
  int SyncFolder(const std::filesystem::path& folder) override;
  int List(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names) override;
  int KeepMode(const std::filesystem::path& like, os::FileHandle file) override;
  int MakeFolder(const std::filesystem::path& path) override;

 private:
  // A file written through the layer, under the name it has now.
  struct Written {
    std::filesystem::path path;  // empty once removed or replaced
    std::uint64_t size = 0;      // written so far
    std::uint64_t synced = 0;    // durable
  };
  // A change of a folder's names that its sync has not made durable.
  struct NameChange {
    enum Kind { kCreated, kRenamed, kRemoved } kind;
    std::filesystem::path path;                // created, removed, or renamed to
    std::filesystem::path from;                // renamed from
    std::optional<std::string> durable_bytes;  // what the path held on the disk before
  };
  // Counts a changing call; false when the power is off for it.
  bool PowerOn();
  Written* LiveAt(const std::filesystem::path& path);
  std::optional<std::string> DurableBytesAt(const std::filesystem::path& path);
  void Note(const std::filesystem::path& in_folder, NameChange change);

  mutable std::mutex mutex_;
  std::size_t cut_at_ = 0;
  std::size_t changes_ = 0;
  std::vector<std::unique_ptr<Written>> written_;
  std::map<os::FileHandle, Written*> open_;
  std::map<std::filesystem::path, std::vector<NameChange>> unsynced_;  // by folder
  FileLayer& real_ = RealFileLayer();
};

}  // namespace pm::test
