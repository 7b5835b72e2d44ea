/*
 * Checks the texts that ResourceBytes returns for one-letter names, and the files that
 * ExtractResource makes of them. The layout tests pass the bytes through CrLfLines, which checks
 * the line ends as it splits, and then look at fixed positions in each line. The extraction tests
 * compare a written file with the same bytes in memory. No state is shared, so the tests can run
 * in any order.
 */
#include "app/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/file_error.h"
#include "store/track_groups.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

// Splits CR LF text into lines; fails the test on a lone CR or LF.
std::vector<std::string> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string_view::npos) << "text does not end in CR LF";
    // EXPECT_NE does not end the function, so this break is what stops the loop; the unterminated
    // tail is left out of the result.
    if (end == std::string_view::npos) break;
    std::string line(bytes.substr(start, end - start));
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF in: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Mapping 12 to 0 sorts noon before one o'clock: "12:35" gives 35 and " 1:05" gives 65. stoi skips
// the leading blank of a one-digit hour.
int Minutes(const std::string& hh_mm) {  // 12-hour post time, 12:xx is noon
  int h = std::stoi(hh_mm.substr(0, 2)), m = std::stoi(hh_mm.substr(3, 2));
  return (h == 12 ? 0 : h) * 60 + m;
}

TEST(Resources, ScheduleListIs43LinesOf40InPostTimeOrder) {
  const std::string_view z = ResourceBytes('Z');
  // 43 lines of 40 characters, each with its two line-end bytes: 43 * 42 = 1806.
  EXPECT_EQ(z.size(), 1806u);
  const std::vector<std::string> lines = CrLfLines(z);
  ASSERT_EQ(lines.size(), 43u);
  // Below the smallest possible time, 0 for 12:00, so the first line passes.
  int previous = -1;
  for (const std::string& l : lines) {
    // Fatal, because the fixed indexes below, up to l[32] and substr(33), rely on this length.
    ASSERT_EQ(l.size(), 40u) << l;
    EXPECT_EQ(l.substr(0, 8), std::string(8, ' ')) << l;
    EXPECT_TRUE(Digit(l[9]) && l[10] == ':' && Digit(l[11]) && Digit(l[12])) << l;
    EXPECT_EQ(l.substr(13, 3), " - ") << l;
    EXPECT_TRUE(Digit(l[17])) << l;
    EXPECT_EQ(l[18], ' ') << l;
    EXPECT_TRUE(TrackWanted(l.substr(19, 3), "ABCDEFGHIJKLMNOPQRSTUVWXY")) << "unknown track in " << l;
    EXPECT_EQ(l.substr(22, 4), "  - ") << l;
    EXPECT_EQ(l[28], '.') << l;
    EXPECT_EQ(l.substr(30, 2), "f ") << l;
    EXPECT_TRUE(l[32] == ' ' || (l[32] >= 'A' && l[32] <= 'Z')) << l;
    EXPECT_EQ(l.substr(33), std::string(7, ' ')) << l;
    int t = Minutes(l.substr(8, 5));
    // Equal times are allowed; only a step backwards fails.
    EXPECT_GE(t, previous) << "out of post-time order: " << l;
    previous = t;
  }
}

TEST(Resources, HelpTextsAreCp437TextInTheReportLayout) {
  EXPECT_EQ(ResourceBytes('X'), ResourceBytes('A'));
  for (char name : {'A', 'E', 'B'}) {
    const std::string_view bytes = ResourceBytes(name);
    SCOPED_TRACE(name);
    ASSERT_GT(bytes.size(), 500u);
    EXPECT_EQ(bytes.find('\x1A'), std::string_view::npos);  // would end the text early
    EXPECT_NE(bytes.find('\xC4'), std::string_view::npos);  // box drawing
    for (const std::string& l : CrLfLines(bytes)) EXPECT_LE(l.size(), 80u) << l;
  }
  // The E sample has graph boxes and performance lines (0xB3 at 42 and 64)
  // as the E reports do.
  for (char name : {'E', 'B'}) {
    int tops = 0, performances = 0;
    for (const std::string& l : CrLfLines(ResourceBytes(name))) {
      if (l.find("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4") != std::string::npos) ++tops;
      // Indexes count from 0, so columns 42 and 64 are 41 and 63; the size test comes first to
      // keep l[63] in range.
      if (l.size() >= 64 && l[41] == '\xB3' && l[63] == '\xB3') ++performances;
    }
    EXPECT_GE(tops, 2) << name;
    EXPECT_GE(performances, 8) << name;
  }
}

TEST(Resources, ExtractionIsByteExact) {
  test::TempDir dir;
  for (char name : {'A', 'X', 'E', 'B', 'Z'}) {
    const auto file = dir / (std::string(1, name) + ".out");
    // If the old file were not truncated, the 1806 bytes of 'Z' would be followed by 8194 leftover
    // x's.
    test::WriteAll(file, std::string(10000, 'x'));  // an old, longer file is replaced
    ExtractResource(name, file);
    EXPECT_EQ(test::ReadAll(file), std::string(ResourceBytes(name))) << name;
  }
}

TEST(Resources, ExtractionIntoAMissingFolderFails) {
  test::TempDir dir;
  try {
    ExtractResource('A', dir / "Help" / "A-Report.HLP");
    FAIL() << "no error";
  } catch (const FileError& e) {
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // path and reason open.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
  }
}

TEST(Resources, UnknownNameIsAFault) { EXPECT_THROW(ResourceBytes('Q'), std::logic_error); }

}  // namespace
}  // namespace pm
