#include "platform/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/posix/holding_child.h"
#include "platform/posix/lock_identity.h"
#include "platform/working_folder_lock.h"
#include "store/file_error.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

// A child process that locks the folder and holds it until it is killed.
struct Holder : test::HoldingChild {
  explicit Holder(const fs::path& folder)
      : HoldingChild([&] { return LockWorkingFolder(folder).release() != nullptr; }) {}
};

TEST(FolderLock, OneHolderAtATimeUntilItGoes) {
  TempDir dir;
  const fs::path file = dir / "Pacemark.LCK";
  auto first = FolderLock::TryAcquire(file);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(fs::exists(file));
  // Another open of the file is another holder, as another process would be.
  EXPECT_EQ(FolderLock::TryAcquire(file), nullptr);
  first.reset();
  auto second = FolderLock::TryAcquire(file);
  EXPECT_NE(second, nullptr);
  EXPECT_TRUE(fs::exists(file));  // never removed: everyone locks this one file
}

// A lock counts only on the file its name stands for now: a file renamed
// over the name on the same device (the same folder) is another one, a
// second name of the same file is not.
TEST(FolderLock, TheLockedFileIsToldByDeviceAndFileNumber) {
  TempDir dir;
  const fs::path file = dir / "Pacemark.LCK";
  test::WriteAll(file, "");
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsFileNamed(fd, file));
  fs::create_hard_link(file, dir / "second name");
  EXPECT_TRUE(IsFileNamed(fd, dir / "second name"));
  test::WriteAll(dir / "new", "");
  fs::rename(dir / "new", file);
  EXPECT_FALSE(IsFileNamed(fd, file));
  EXPECT_FALSE(IsFileNamed(fd, dir / "gone"));
  ::close(fd);
}

// The lock of a command that only reads makes nothing, and is refused
// while somebody holds the folder, by its lock file or by the folder itself.
TEST(FolderLock, TheLockToReadMakesNothingAndMeetsEveryHolder) {
  TempDir dir;
  const fs::path file = dir / "Pacemark.LCK";
  EXPECT_NE(FolderLock::TryAcquireToRead(dir / "missing" / "Pacemark.LCK"), nullptr);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  {
    auto reading = FolderLock::TryAcquireToRead(file);
    ASSERT_NE(reading, nullptr);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(FolderLock::TryAcquire(file), nullptr);  // a reader holds it too
  }
  auto holder = FolderLock::TryAcquire(file);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(FolderLock::TryAcquireToRead(file), nullptr);
  fs::remove(file);  // the folder is still held
  EXPECT_EQ(FolderLock::TryAcquireToRead(file), nullptr);
  EXPECT_FALSE(fs::exists(file));
  holder.reset();
  EXPECT_NE(FolderLock::TryAcquireToRead(file), nullptr);
}

TEST(FolderLock, AFileThatCannotBeMadeIsTheCreateError) {
  TempDir dir;
  try {
    FolderLock::TryAcquire(dir / "no such folder" / "Pacemark.LCK");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + (dir / "no such folder" / "Pacemark.LCK").string() + "\". File not found");
  }
}

TEST(WorkingFolderLock, AnotherProcessHoldsItUntilKilled) {
  TempDir dir;
  const fs::path folder = dir / "QuillrockData" / "Pacemark";
  Holder holder(folder);  // makes the folder on its way
  ASSERT_TRUE(holder.acquired());
  EXPECT_TRUE(fs::is_directory(folder / "Exec"));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LockWorkingFolder(folder, 300ms), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  try {
    LockWorkingFolderOrRefuse(folder);
    FAIL() << "not refused";
  } catch (const FolderInUse& e) {
    EXPECT_EQ(std::string(e.what()), "the working folder " + folder.string() + " is in use by another Pacemark");
  }

  // The kernel drops the lock of a killed process: the next one gets in.
  holder.Kill();
  EXPECT_NE(LockWorkingFolderOrRefuse(folder), nullptr);
}

// Deleting the lock file while a run holds the folder lets nobody in: the
// next run makes a new lock file, but the folder itself is still held.
TEST(WorkingFolderLock, ADeletedLockFileLetsNobodyIn) {
  TempDir dir;
  const fs::path folder = dir / "work";
  Holder holder(folder);
  ASSERT_TRUE(holder.acquired());
  for (int trial = 0; trial < 20; ++trial) {
    fs::remove(folder / "Pacemark.LCK");
    EXPECT_EQ(LockWorkingFolder(folder), nullptr) << "trial " << trial;
  }
  holder.Kill();
  EXPECT_NE(LockWorkingFolder(folder), nullptr);
  EXPECT_TRUE(fs::is_regular_file(folder / "Pacemark.LCK"));
}

// What stands in the lock file's place: a link is never followed (its
// target is not made), anything else that is no file is refused by name.
TEST(FolderLock, ALinkGoesAndWhatIsNoFileIsRefusedByName) {
  TempDir dir;
  const fs::path file = dir / "Pacemark.LCK";
  fs::create_symlink(dir / "elsewhere", file);
  {
    auto lock = FolderLock::TryAcquire(file);
    EXPECT_NE(lock, nullptr);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    EXPECT_FALSE(fs::is_symlink(file));
  }
  struct {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(file); }, "File access denied"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "Not a regular file"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    c.plant();
    try {
      FolderLock::TryAcquire(file);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + file.string() + "\". " + c.reason);
    }
  }
}

// A lock file we may not open (another user's): not "held", but no lock
// either, and the reason is told.
TEST(FolderLock, ALockFileThatCannotBeOpenedIsTheCreateError) {
  test::RunUnprivileged([] {
    TempDir dir;
    const fs::path file = dir / "Pacemark.LCK";
    test::WriteAll(file, "");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
      FolderLock::TryAcquire(file);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + file.string() + "\". File access denied");
    }
  });
}

TEST(WorkingFolderLock, TheLockFileIsFoundIgnoringCase) {
  TempDir dir;
  fs::create_directories(dir / "w");
  auto held = FolderLock::TryAcquire(dir / "w" / "PACEMARK.lck");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(LockWorkingFolder(dir / "w"), nullptr);
}

}  // namespace
}  // namespace pm
