// What a view keeps of a file: a report whole, and of text that is no
// report a bounded part, with notes saying what is left out.
#include "store/view_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pm {
namespace {

using namespace std::string_literals;

std::vector<std::string> Kept(const std::vector<std::string>& lines) {
  ViewLines view;
  for (const auto& line : lines) view.Add(line);
  return view.Take();
}

TEST(ViewLines, AReportIsKeptWholeAndOnlyWhatIsNoReportMeetsTheCaps) {
  const std::string at_cap(kMaxViewLineChars, 'a');
  const std::string past_cap = std::string(kMaxViewLineChars, 'b') + "0123456789";
  const std::string cp437_line = "\xC9\xCD\xBB\x1A\x00 box"s;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"report lines as they are", {"\f@A1xTam01", cp437_line, ""}, {"\f@A1xTam01", cp437_line, ""}},
      {"nothing", {}, {}},
      {"a line at the cap", {at_cap}, {at_cap}},
      {"a line past the cap is cut with a note",
       {past_cap, "next"},
       {std::string(kMaxViewLineChars, 'b') + " [... 10 more characters not shown]", "next"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept(c.lines), c.kept) << c.what;
}

TEST(ViewLines, PastTheBudgetOneNoteCountsTheLinesLeftOut) {
  // Lines at the line cap: the budget holds this many, the rest are counted.
  const std::size_t fit = kMaxViewChars / kMaxViewLineChars;
  ViewLines view;
  const std::string line(kMaxViewLineChars + 1, 'x');  // each one cut too
  for (std::size_t i = 0; i < fit + 3; ++i) view.Add(line);
  view.Add("a short line after the budget is left out as well");
  std::vector<std::string> kept = view.Take();
  ASSERT_EQ(kept.size(), fit + 1);
  EXPECT_EQ(kept[fit - 1], std::string(kMaxViewLineChars, 'x') + " [... 1 more characters not shown]");
  EXPECT_EQ(kept.back(), "[... 4 more lines not shown; printing the report prints them all]");
  // Taken: the view starts afresh.
  view.Add("again");
  EXPECT_EQ(view.Take(), std::vector<std::string>{"again"});
}

}  // namespace
}  // namespace pm
