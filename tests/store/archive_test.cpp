/*
 * Checks which names an archive may have, how checked reports are joined into one archive, and how
 * a text file is copied over another. The file tests work in a fresh temporary folder and compare
 * whole files byte by byte, so line ends count. They also look at what a failed or repeated save
 * leaves in the folder.
 */
#include "store/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/file_error.h"
#include "store/report_split.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// Device names are refused in any letter case and with any extension, but only as the whole part
// before the dot: CON and con.txt fail, CONSOLE and COM10 pass.
TEST(ArchiveName, Rule) {
  struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"Pacemark.TXT", true},
      {"ABCDEFGHIJKL", true},  // twelve letters
      {"ABCDEF.1", true},
      {"a", true},
      {"x.abc", true},
      {"\x80\xE9t\xFF", true},   // codes of 128 and above
      {"ABCDEFGHIJKLM", false},  // thirteen
      {"Race day", false},       // a blank
      {".hidden", false},        // a leading dot
      {"a.b.c", false},          // two dots
      {"day.text", false},       // four after the dot
      {"a/b", false},            // a slash
      {"", false},
      {"tab\there", false},
      {"del\x7F", true},  // above 32 and not refused
      // Names Windows keeps as no file of that name: refused everywhere.
      {"ABCDEF.", false},  // "ABCDEF" there
      {"CON", false},
      {"nul", false},
      {"Aux.txt", false},
      {"PRN.x", false},
      {"COM1", false},
      {"com9.DAT", false},
      {"LPT1.DAT", false},
      {"con.txt", false},
      {"Lpt\xFD", false},  // CP437 superscript two counts as a device digit
      {"CONSOLE", true},
      {"COM10", true},
      {"LPT0", true},
      {"NULL.TXT", true},
      {"AUXx", true},
      // the program's work files, which it deletes wherever they are
      {"Pacemark.PRN", false},
      {"pacemark.pcl", false},
      {"PACEMARK.TMP", false},
      {"Pacemark.PR", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveNameOk(c.name), c.ok) << c.name;
  // Each character stands inside an otherwise valid five-character name, so it alone can cause the
  // refusal. The std::string keeps the literal's closing zero byte out of the loop.
  for (char refused : std::string("\"*+,/:;<=>?\\|")) {
    EXPECT_FALSE(ArchiveNameOk(std::string("ab") + refused + "cd")) << refused;
  }
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Saving does not create the Archive folder, so it must exist before each test.
  void SetUp() override { fs::create_directory(dir_ / "Archive"); }
  void Report(const std::string& name, const std::string& bytes) {
    test::WriteAll(ReportPath(dir_.path(), name), bytes);
  }
  // Must stay declared before archive_, whose initializer uses it.
  test::TempDir dir_;
  fs::path archive_ = dir_ / "Archive" / "Day1.ARC";
};

TEST_F(ArchiveTest, SavesCheckedReportsInListOrder) {
  Report("E1xTam01", "\f@E1xTam01 perf\r\nline e\r\n");
  Report("A1xTam01", "\f@A1xTam01\nline a without CR\n");
  Report("B1xTam01", "\x02@B1xTam01\r\nnot checked\r\n");
  const std::vector<ListItem> items = {
      {"E1xTam01", true}, {"", true}, {"B1xTam01", false}, {"X1xTam01", true} /* no file */, {"A1xTam01", true}};
  SaveArchive(archive_, dir_.path(), items);
  // E comes before A because the list order counts, not the name order. The blank item and the one
  // without a file are passed over, and bare line feeds become CR LF.
  EXPECT_EQ(test::ReadAll(archive_), "\f@E1xTam01 perf\r\nline e\r\n\f@A1xTam01\r\nline a without CR\r\n");
}

TEST_F(ArchiveTest, SavingAgainKeepsOnlyTheNewContent) {
  Report("A1xTam01", "first\r\n");
  SaveArchive(archive_, dir_.path(), {{"A1xTam01", true}});
  Report("A1xTam01", "second\r\n");
  SaveArchive(archive_, dir_.path(), {{"A1xTam01", true}});
  EXPECT_EQ(test::ReadAll(archive_), "second\r\n");
  // Nothing checked: an empty archive.
  SaveArchive(archive_, dir_.path(), {{"A1xTam01", false}});
  EXPECT_EQ(test::ReadAll(archive_), "");
  // The archive is the folder's single entry, so repeated saves leave no work file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Archive"), fs::directory_iterator()), 1);
}

TEST_F(ArchiveTest, MissingArchiveFolderFails) {
  Report("A1xTam01", "a\r\n");
  fs::remove(dir_ / "Archive");
  EXPECT_THROW(SaveArchive(archive_, dir_.path(), {{"A1xTam01", true}}), FileError);
  // The failed save must not have made the folder itself.
  EXPECT_FALSE(fs::exists(dir_ / "Archive"));
}

TEST_F(ArchiveTest, CopyNormalisesLinesAndReplacesTheTarget) {
  test::WriteAll(dir_ / "from", "one\ntwo\r\nth\rree\r\nfour\x1Askipped\r\nfive");
  test::WriteAll(dir_ / "Pacemark.TXT", "old text that is longer than the new one\r\n");
  CopyTextFile(dir_ / "from", dir_ / "Pacemark.TXT");
  // A lone CR is dropped, 0x1A hides the rest of its own line but not the next line, and the
  // unended last line gets its CR LF.
  EXPECT_EQ(test::ReadAll(dir_ / "Pacemark.TXT"), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
}

TEST_F(ArchiveTest, FailedCopyLeavesTheTargetWhole) {
  test::WriteAll(dir_ / "Pacemark.TXT", "old\r\n");
  EXPECT_THROW(CopyTextFile(dir_ / "missing", dir_ / "Pacemark.TXT"), FileError);
  // The source fails to open before the old target is touched.
  EXPECT_EQ(test::ReadAll(dir_ / "Pacemark.TXT"), "old\r\n");
  std::size_t entries = std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator());
  EXPECT_EQ(entries, 2u);  // Archive and Pacemark.TXT: no temporary file left
}

}  // namespace
}  // namespace pm
