// The core's files on Windows: wide paths, replacing renames, the folder
// lock, the profile folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/folder_lock.h"
#include "platform/profile.h"
#include "platform/windows/win_api.h"
#include "store/file_error.h"
#include "store/files.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

TEST(WindowsFiles, NonAsciiPathsAreWrittenReplacedAndRead) {
  test::TempDir dir;
  const fs::path folder = dir.path() / fs::path(u8"Zürich ĀĒĪ 東京");
  fs::create_directory(folder);
  const fs::path file = folder / fs::path(u8"Räport.TXT");
  for (const char* text : {"first\r\n", "second, longer\r\n"}) {
    ReplaceFile out(file);
    out.Write(text);
    out.Commit();
    EXPECT_EQ(test::ReadAll(file), text);
  }
  EXPECT_TRUE(FileExists(file));
  // Names reach the core as UTF-8 bytes.
  EXPECT_TRUE(FileExists(ResolveName(folder, reinterpret_cast<const char*>(u8"räport.txt"))));
  const fs::path moved = folder / fs::path(u8"Über.TXT");
  {
    OutFile old(moved);
    old.Write("old");
    old.Close();
  }
  RenameFile(file, moved);  // over an existing file
  EXPECT_EQ(test::ReadAll(moved), "second, longer\r\n");
  EXPECT_FALSE(FileExists(file));
  DeleteIfExists(moved);
  DeleteIfExists(moved);  // nothing there: nothing happens
  EXPECT_FALSE(FileExists(moved));
}

TEST(WindowsFiles, FailuresSayWhatTheUserReads) {
  test::TempDir dir;
  // The same texts as on Linux, with the file's Windows path.
  try {
    InFile in(dir.path() / "missing.txt");
    ADD_FAILURE() << "opened";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found: \"" + (dir.path() / "missing.txt").string() + "\"");
  }
  try {
    InFile in(dir.path());  // a folder
    ADD_FAILURE() << "opened";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "File access denied: \"" + dir.path().string() + "\"");
  }
  const fs::path missing = dir.path() / "no" / "file.txt";
  try {
    OutFile out(missing);
    ADD_FAILURE() << "created";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + missing.string() + "\". File not found");
  }
  // A replaced file whose commit fails leaves the target as it was and no work file.
  const fs::path target = dir.path() / "target.txt";
  {
    OutFile kept(target);
    kept.Write("kept");
    kept.Close();
  }
  {
    ReplaceFile out(target);
    out.Write("new");
  }  // never committed
  EXPECT_EQ(test::ReadAll(target), "kept");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(WindowsFolderLock, OneHolderAtATime) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Pacemark.LCK";
  {
    auto first = FolderLock::TryAcquire(file);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(FolderLock::TryAcquire(file), nullptr);  // held: another handle is refused
  }
  EXPECT_NE(FolderLock::TryAcquire(file), nullptr);  // freed with its holder
  EXPECT_THROW(FolderLock::TryAcquire(dir.path() / "no" / "Pacemark.LCK"), FileError);
}

TEST(WindowsProfile, TheProfileComesFromUserProfileWithAnyCharacters) {
  const wchar_t* old = _wgetenv(L"USERPROFILE");
  const std::wstring saved = old != nullptr ? old : L"";
  const std::wstring profile = L"C:\\users\\Ann \u00c5s \u6771";
  _wputenv_s(L"USERPROFILE", profile.c_str());
  EXPECT_EQ(ProfileFolder(), fs::path(profile));
  _wputenv_s(L"USERPROFILE", saved.c_str());
  const fs::path program = ProgramPath();
  EXPECT_EQ(program.filename(), fs::path("tst_windows.exe"));
  EXPECT_TRUE(fs::exists(program));
}

}  // namespace
}  // namespace pm
