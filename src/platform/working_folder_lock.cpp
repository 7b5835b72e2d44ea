/*
 * Holds a working folder for one process through a lock file inside it, by polling up to a time
 * limit, refusing at once, or locking just to read.
 */
#include "platform/working_folder_lock.h"

#include <thread>

#include "app/working_folder.h"

namespace pm {

FolderInUse::FolderInUse(const std::filesystem::path& folder)
    : std::runtime_error("the working folder " + folder.string() + " is in use by another Pacemark") {}

std::string FolderInUseText(const std::filesystem::path& folder) {
  return "The working folder " + folder.string() + " is in use by another Pacemark.";
}

std::unique_ptr<FolderLock> LockWorkingFolder(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  EnsureWorkingFolder(folder);
  const std::filesystem::path file = InFolder(folder, kFolderLockName);
  // A steady clock keeps the wait the same length when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // The try comes before the deadline check, so a patience of 0 still gets one attempt; 50 ms
    // gives tries at about 0, 20, 40 and 60 ms.
    if (auto lock = FolderLock::TryAcquire(file)) return lock;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::unique_ptr<FolderLock> LockWorkingFolderOrRefuse(const std::filesystem::path& folder) {
  auto lock = LockWorkingFolder(folder);
  if (!lock) throw FolderInUse(folder);
  return lock;
}

std::unique_ptr<FolderLock> LockWorkingFolderToRead(const std::filesystem::path& folder) {
  auto lock = FolderLock::TryAcquireToRead(InFolder(folder, kFolderLockName));
  if (!lock) throw FolderInUse(folder);
  return lock;
}

}  // namespace pm
