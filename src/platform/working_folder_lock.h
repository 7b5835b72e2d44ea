// The lock that keeps one working folder to one Pacemark: the file
// "Pacemark.LCK" inside the folder, locked for as long as a program or a
// command works there. It lives in the folder itself, so it holds whatever
// the environment says and, where the file system supports locks, across
// machines that share the folder.
#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/folder_lock.h"

namespace pm {

inline constexpr const char* kFolderLockName = "Pacemark.LCK";

// Thrown when another Pacemark works on the folder; the text is the one the
// CLI shows after "pacemark-cli: ".
class FolderInUse : public std::runtime_error {
 public:
  explicit FolderInUse(const std::filesystem::path& folder);
};

// What a window says when the folder is held: the same words as the CLI's,
// as a sentence of its own.
std::string FolderInUseText(const std::filesystem::path& folder);

// Makes the folder when it is missing (the lock file lives in it), then tries
// the lock for up to `patience`. nullptr when another process held it all
// that time; FileError when the folder or the lock file cannot be made.
std::unique_ptr<FolderLock> LockWorkingFolder(const std::filesystem::path& folder,
                                              std::chrono::milliseconds patience = std::chrono::milliseconds(0));

// The same, refusing at once: FolderInUse when the folder is held.
std::unique_ptr<FolderLock> LockWorkingFolderOrRefuse(const std::filesystem::path& folder);
// The lock for a command that only reads the folder: taken at once,
// FolderInUse when the folder is held, and nothing is made, not the folder,
// its sub-folders nor the lock file.
std::unique_ptr<FolderLock> LockWorkingFolderToRead(const std::filesystem::path& folder);

}  // namespace pm
