#include "store/twin_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pm {
namespace {

using Lines = std::vector<std::string>;

TEST(CommonLines, PairsALongestCommonRunOfLines) {
  struct Case {
    Lines a, b;
    std::vector<long> pair;
  };
  const Case cases[] = {
      {{}, {"x"}, {}},
      {{"a", "b", "c"}, {"a", "b", "c"}, {0, 1, 2}},
      {{"a", "b", "c"}, {"a", "c"}, {0, -1, 1}},
      {{"a", "c"}, {"a", "b", "c"}, {0, 2}},
      {{"a", "b", "c", "d"}, {"a", "B", "c", "D"}, {0, -1, 2, -1}},
      {{"x", "a", "b", "y"}, {"a", "b"}, {-1, 0, 1, -1}},
      // a line seen twice pairs in order, never crossing
      {{"a", "b", "a", "b"}, {"b", "a"}, {-1, 0, 1, -1}},
      {{"p", "q"}, {"r", "s"}, {-1, -1}},
  };
  for (const Case& c : cases) {
    const std::vector<long> got = CommonLines(c.a, c.b);
    ASSERT_EQ(got.size(), c.a.size());
    // Any longest common run will do: it pairs equal lines, in order, and
    // as many as the one expected.
    long last = -1;
    int common = 0, expected = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (c.pair[i] >= 0) ++expected;
      if (got[i] < 0) continue;
      ++common;
      EXPECT_GT(got[i], last);
      EXPECT_EQ(c.a[i], c.b[static_cast<std::size_t>(got[i])]);
      last = got[i];
    }
    EXPECT_EQ(common, expected);
  }
}

// A middle rewritten wholesale (here 6000 lines changed) is not searched for
// lines in common: only the ends pair, and the twin still keeps every line
// the report did not show.
TEST(CarryEditIntoTwin, AWholesaleRewriteKeepsTheHiddenLines) {
  Lines before = {"@E1"}, after = {"@E1"}, twin = {"@E1"};
  for (int i = 0; i < 3000; ++i) {
    before.push_back("old " + std::to_string(i));
    twin.push_back("old " + std::to_string(i));
    after.push_back("new " + std::to_string(i));
  }
  twin.push_back("hidden");
  before.push_back("end");
  after.push_back("end");
  twin.push_back("end");
  const std::vector<long> pair = CommonLines(before, after);
  EXPECT_EQ(pair.front(), 0);
  EXPECT_EQ(pair.back(), 3001);
  EXPECT_EQ(std::count(pair.begin(), pair.end(), -1), 3000);
  Lines expected = after;
  expected.insert(expected.end() - 1, "hidden");
  EXPECT_EQ(CarryEditIntoTwin(before, after, twin), expected);
}

// The twin of a shortened report: "h8" and "h9" were left out of the
// report, and "long" was cut to 127 characters in it.
TEST(CarryEditIntoTwin, MakesTheEditAndKeepsWhatTheReportDidNotShow) {
  const std::string long_line = std::string(127, 'L') + " the rest past the cut";
  const Lines twin = {"@E1", "p6", "p7", "h8", "h9", "bottom", long_line, "odds 1", "odds 2", "odds 3", "end"};
  const Lines before = {"@E1", "p6", "p7", "bottom", std::string(127, 'L'), "odds 1", "odds 2", "odds 3", "end"};
  struct Case {
    const char* what;
    Lines after, twin_after;
  };
  const Case cases[] = {
      {"no edit", before, twin},
      {"a row dropped, the others re-priced",
       {"@E1", "p6", "p7", "bottom", std::string(127, 'L'), "odds 1'", "odds 3'", "end"},
       {"@E1", "p6", "p7", "h8", "h9", "bottom", long_line, "odds 1'", "odds 3'", "end"}},
      {"the line before the hidden ones changed",
       {"@E1", "p6", "p7 scratched", "bottom", std::string(127, 'L'), "odds 1", "odds 2", "odds 3", "end"},
       {"@E1", "p6", "p7 scratched", "h8", "h9", "bottom", long_line, "odds 1", "odds 2", "odds 3", "end"}},
      {"a line added after the shown ones",
       {"@E1", "p6", "p7", "note", "bottom", std::string(127, 'L'), "odds 1", "odds 2", "odds 3", "end"},
       {"@E1", "p6", "p7", "note", "h8", "h9", "bottom", long_line, "odds 1", "odds 2", "odds 3", "end"}},
      {"the cut line edited: the edit is kept as typed",
       {"@E1", "p6", "p7", "bottom", "short now", "odds 1", "odds 2", "odds 3", "end"},
       {"@E1", "p6", "p7", "h8", "h9", "bottom", "short now", "odds 1", "odds 2", "odds 3", "end"}},
      {"everything after the marker gone but the hidden lines", {"@E1"}, {"@E1", "h8", "h9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CarryEditIntoTwin(before, c.after, twin), c.twin_after) << c.what;
}

// A report file that is no shortening of its twin (written over from
// outside): its own lines that the edit keeps are kept, and the twin's too.
TEST(CarryEditIntoTwin, ReportLinesTheTwinLacksAreKeptAsTheEditLeftThem) {
  const Lines twin = {"@E1", "a", "b"};
  const Lines before = {"@E1", "a", "x", "b"};
  EXPECT_EQ(CarryEditIntoTwin(before, {"@E1", "x", "b"}, twin), (Lines{"@E1", "x", "b"}));
  EXPECT_EQ(CarryEditIntoTwin(before, {"@E1", "a", "b"}, twin), (Lines{"@E1", "a", "b"}));
}

}  // namespace
}  // namespace pm
