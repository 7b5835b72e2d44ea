/*
 * Checks how report files become the print file: the job stamp put after an "ID:" mark, the
 * parsing of a stamp from text, and the two ways of filling the print file. WriteStampedPrintFile
 * joins the checked reports and stamps their lines, while WriteViewPrintFile copies a single file
 * as it is. A fixed stamp keeps the expected bytes constant.
 */
#include "print/print_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pm {
namespace {

const JobStamp kThursday{4, 14, 5, 9};

TEST(IdStamp, StampsFromPosition17On) {
  struct Case {
    std::string line, expected;
  };
  const std::string text21 = "E-Report  SAR  page: ";  // 21 characters
  // Positions count from 1, so 16 characters before "ID:" put it at 17, the first place that is
  // stamped. Only the first "ID:" counts: with one at 16, a second at 25 is left alone too.
  const Case cases[] = {
      // The identifier stays; whatever followed it goes.
      {text21 + "ID: 0000  12", text21 + "ID: 0000    4 14:05:09"},
      {std::string(16, '-') + "ID: 1234", std::string(16, '-') + "ID: 1234    4 14:05:09"},      // position 17
      {std::string(15, '-') + "ID: 1234 ID: 5678", std::string(15, '-') + "ID: 1234 ID: 5678"},  // first at 16
      {std::string(20, ' ') + "ID: 12", std::string(20, ' ') + "ID: 12    4 14:05:09"},          // short: kept whole
      {"no identifier here at all, none", "no identifier here at all, none"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyIdStamp(c.line, kThursday), c.expected) << c.line;
  EXPECT_EQ(ApplyIdStamp(std::string(30, ' ') + "ID: ABCD", JobStamp{7, 0, 0, 0}),
            std::string(30, ' ') + "ID: ABCD    7 00:00:00");
}

TEST(IdStamp, ParsesTheFixedStampForm) {
  JobStamp s;
  ASSERT_TRUE(ParseStamp("4 14:05:09", s));
  EXPECT_EQ(s.weekday, 4);
  EXPECT_EQ(s.hour, 14);
  EXPECT_EQ(s.minute, 5);
  EXPECT_EQ(s.second, 9);
  // One case per rule: weekday 1 to 7, hour below 24, minute below 60, two-digit fields, fixed
  // separators, no trailing characters, digits only.
  for (const char* bad : {"0 14:05:09", "8 14:05:09", "4 24:00:00", "4 14:60:00", "4 14:05:9", "4-14:05:09",
                          "4 14:05:09 ", "4 1a:05:09", ""})
    EXPECT_FALSE(ParseStamp(bad, s)) << bad;
  EXPECT_EQ(s.hour, 14);  // a failed parse leaves the stamp alone

  // The clock decides the values, so only their ranges can be checked.
  JobStamp now = StampNow();
  EXPECT_GE(now.weekday, 1);
  EXPECT_LE(now.weekday, 7);
  EXPECT_LE(now.hour, 23);
}

TEST(PrintFile, CheckedReportsInListOrderStamped) {
  test::TempDir dir;
  // "E line " and nine dots make 16 characters, so the mark sits exactly at position 17 and "p1"
  // gives way to the stamp.
  test::WriteAll(dir / "ESARx", "\f@ESARx\r\nE line " + std::string(9, '.') + "ID: 0000 p1\r\nend E\r\n");
  test::WriteAll(dir / "ABELx", "\f@ABELx\r\nA line\r\n");
  test::WriteAll(dir / "XBELx", "\f@XBELx\r\nnot checked\r\n");
  std::vector<ListItem> items = {{"ESARx", true}, {"", false}, {"Gone1", true}, {"XBELx", false}, {"ABELx", true}};
  WriteStampedPrintFile(dir / "Pacemark.PRN", dir.path(), items, kThursday);
  EXPECT_EQ(test::ReadAll(dir / "Pacemark.PRN"),
            "\f@ESARx\r\nE line .........ID: 0000    4 14:05:09\r\nend E\r\n\f@ABELx\r\nA line\r\n");

  // The print file still holds the previous job, so the empty result shows that it is replaced
  // even when no report is found.
  std::vector<ListItem> none_there = {{"Gone1", true}};
  WriteStampedPrintFile(dir / "Pacemark.PRN", dir.path(), none_there, kThursday);
  EXPECT_EQ(test::ReadAll(dir / "Pacemark.PRN"), "");
}

TEST(PrintFile, ViewIsCopiedUnstampedOrLeftEmpty) {
  test::TempDir dir;
  // The mark is at position 28, where a report line would be stamped; here "keep" must survive.
  std::string help = "Legend " + std::string(20, ' ') + "ID: 0000 keep\r\n\xC9\xCD\xBB\r\n";
  test::WriteAll(dir / "A-Report.HLP", help);
  WriteViewPrintFile(dir / "Pacemark.PRN", dir / "A-Report.HLP");
  EXPECT_EQ(test::ReadAll(dir / "Pacemark.PRN"), help);

  WriteViewPrintFile(dir / "Pacemark.PRN", dir / "missing");
  EXPECT_EQ(test::ReadAll(dir / "Pacemark.PRN"), "");
  EXPECT_TRUE(std::filesystem::exists(dir / "Pacemark.PRN"));
}

}  // namespace
}  // namespace pm
