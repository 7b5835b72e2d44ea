/*
 * Checks the four-line settings file and the hexadecimal text its last line is made of. Whole
 * files are read and their fields compared, then settings are written and read back. The two
 * directions are not exact inverses: reading adds a "G" to the groups, and writing keeps one digit
 * of each number.
 */
#include <gtest/gtest.h>

#include "store/file_error.h"
#include "store/settings.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

const std::string kDefaultGroups = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Width 0 gives as many digits as the value needs, at least one. Another width is exact: short
// values get leading zeros and long ones keep their low digits, so 26, which is 1A, becomes "A" at
// width 1.
TEST(HexText, DigitsAndWidth) {
  const struct {
    std::uint32_t value;
    int width;
    std::string text;
  } cases[] = {
      {0, 0, "0"},
      {0, 1, "0"},
      {255, 0, "FF"},
      {13, 1, "D"},
      {26, 1, "A"},
      {7, 1, "7"},
      {0x1234, 2, "34"},
      {5, 3, "005"},
      {0xFFFFFFFFu, 0, "FFFFFFFF"},
      {0xABC, 255, std::string(252, '0') + "ABC"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexText(c.value, c.width), c.text) << c.value << " width " << c.width;
}

// A character that is no digit is passed over and does not end the number: "1x2" is 0x12, or 18.
// Eight digits fill all 32 bits, so "FFFFFFFF" is -1.
TEST(HexValue, SkipsWhatIsNoDigit) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"2", 2}, {"e", 14}, {"z", 0}, {"1x2", 18}, {"", 0}, {"7fFF", 0x7FFF}, {"FFFFFFFF", -1}, {"G", 0}};
  for (const auto& c : cases) EXPECT_EQ(HexValue(c.text), c.value) << c.text;
}

// `word` and `limit` come from the first and second character of `line4`: "D9" gives 13 and 9. A
// missing character leaves the default, 2 or 7, while one that is no digit gives 0.
struct ReadCase {
  const char* what;
  std::string file;
  std::string reserved, types, groups, line4;
  std::uint16_t word, limit;
};

TEST(ReadSettings, Lines) {
  const std::string full31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ@BCDE";
  const ReadCase cases[] = {
      {"the defaults", "0000\r\nAXE\r\n" + kDefaultGroups + "\r\n27\r\n", "0000", "AXE", kDefaultGroups + "G", "27", 2,
       7},
      {"mode 5 and Legal", "0000\r\nAXE\r\nB\r\nD9\r\n", "0000", "AXE", "BG", "D9", 13, 9},
      {"line 4 of one character", "0000\r\nAXE\r\nB\r\n5\r\n", "0000", "AXE", "BG", "5", 5, 7},
      {"an empty line 4", "0000\r\nAXE\r\nB\r\n\r\n", "0000", "AXE", "BG", "", 2, 7},
      {"line 4 not hexadecimal", "0000\r\nAXE\r\nB\r\nzz\r\n", "0000", "AXE", "BG", "zz", 0, 0},
      {"further line-4 characters ignored", "0000\r\nAXE\r\nB\r\n0F9\r\n", "0000", "AXE", "BG", "0F9", 0, 15},
      {"line 3 full: no G", "0000\r\nAXE\r\n" + full31 + "\r\n27\r\n", "0000", "AXE", full31, "27", 2, 7},
      {"long lines cut to 31", "0000\r\n" + full31 + "XYZ\r\n" + full31 + "XYZ\r\n27\r\n", "0000", full31, full31, "27",
       2, 7},
      {"two lines", "1111\r\nEB\r\n", "1111", "EB", kDefaultGroups + "G", "27", 2, 7},
      {"empty file", "", "0000", "AXE", kDefaultGroups + "G", "27", 2, 7},
      {"last line without its end", "0000\r\nAXE\r\nB\r\n3C", "0000", "AXE", "BG", "3C", 3, 12},
  };
  TempDir dir;
  for (const ReadCase& c : cases) {
    WriteAll(dir / "Pacemark.OPT", c.file);
    Settings s;
    ReadSettings(dir / "Pacemark.OPT", s);
    EXPECT_EQ(s.reserved, c.reserved) << c.what;
    EXPECT_EQ(s.types, c.types) << c.what;
    EXPECT_EQ(s.groups, c.groups) << c.what;
    EXPECT_EQ(s.line4, c.line4) << c.what;
    EXPECT_EQ(s.print_word, c.word) << c.what;
    EXPECT_EQ(s.limit, c.limit) << c.what;
  }
}

TEST(WriteSettings, FourLinesAndOnlyTheLowBitsSurvive) {
  TempDir dir;
  Settings s;
  WriteSettings(dir / "Pacemark.OPT", s);
  EXPECT_EQ(ReadAll(dir / "Pacemark.OPT"), "0000\r\nAXE\r\n" + kDefaultGroups + "\r\n27\r\n");

  s.print_word = 26;  // mode 2, Legal, Duplex
  s.limit = 14;
  WriteSettings(dir / "Pacemark.OPT", s);
  // 26 is 0x1A and has one digit on the line, so 10 comes back: mode 2 and the 8 for Legal stay,
  // the 16 for Duplex is lost. Writing also updates `line4` in the object passed in.
  EXPECT_EQ(s.line4, "AE");
  Settings back;
  ReadSettings(dir / "Pacemark.OPT", back);
  EXPECT_EQ(back.print_word, 10);
  EXPECT_EQ(back.limit, 14);

  s.print_word = 13;
  WriteSettings(dir / "Pacemark.OPT", s);
  ReadSettings(dir / "Pacemark.OPT", back);
  EXPECT_EQ(back.line4, "DE");
  EXPECT_EQ(back.print_word, 13);

  // Each run reads, then writes at close: one more "G" per run while there is room.
  WriteSettings(dir / "Pacemark.OPT", back);
  Settings next_run;
  ReadSettings(dir / "Pacemark.OPT", next_run);
  // The 27 default characters and two more make 29, still below the 31 that a line holds.
  EXPECT_EQ(next_run.groups, kDefaultGroups + "GG");
}

TEST(WriteSettings, AMissingFolderIsAnErrorAndLeavesNothing) {
  TempDir dir;
  Settings s;
  EXPECT_THROW(WriteSettings(dir / "Exec" / "Pacemark.OPT", s), FileError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_THROW(ReadSettings(dir / "Exec" / "Pacemark.OPT", s), FileError);
}

}  // namespace
}  // namespace pm
