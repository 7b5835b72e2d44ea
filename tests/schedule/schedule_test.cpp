/*
 * Checks the way from a table of schedule lines to printed sheets: which lines the checked reports
 * select, how many lines a page takes, and where each text lands. The printing tests pass numbered
 * lines and a chosen layout to a recording canvas, regroup its recorded calls by sheet and compare
 * texts and positions in device pixels. Most sizes are of a 600-dpi portrait page of 5100 by 6600,
 * so the expected numbers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/recording_canvas.h"
#include "schedule/schedule_layout.h"
#include "schedule/schedule_print.h"

namespace pm {
namespace {

using test::CanvasOp;
using test::RecordingCanvas;

// Line counts go up to a multiple of four: 41 lines give 44. With 70 lines and a maximum of 64 the
// schedule is halved, and 35 becomes 36. 129 is more than twice 64, so the layout falls back to
// the optimum of 32 and as many pages as that takes.
TEST(ScheduleLayout, ChoosesLinesPerPageAndKind) {
  struct Case {
    int optimum, maximum, count;
    int lines;
    ScheduleKind kind;
  };
  const Case cases[] = {
      {32, 64, 0, 32, ScheduleKind::OnePage},
      {32, 64, 20, 32, ScheduleKind::OnePage},
      {32, 64, 32, 32, ScheduleKind::OnePage},
      {32, 64, 41, 44, ScheduleKind::OnePage},  // widened to fill the page
      {32, 64, 64, 64, ScheduleKind::OnePage},
      {32, 64, 70, 36, ScheduleKind::TwoPages},
      {32, 64, 128, 64, ScheduleKind::TwoPages},
      {32, 64, 129, 32, ScheduleKind::SeveralPages},
      {32, 64, 200, 32, ScheduleKind::SeveralPages},
      {48, 64, 70, 48, ScheduleKind::TwoPages},  // the half is at least the optimum
      {64, 32, 40, 32, ScheduleKind::TwoPages},  // works as 32 and 32
      {64, 32, 20, 32, ScheduleKind::OnePage},
      {30, 70, 70, 36, ScheduleKind::TwoPages},  // works as 32 and 64
      {30, 70, 200, 32, ScheduleKind::SeveralPages},
      {45, 64, 40, 44, ScheduleKind::OnePage},  // 45 works as 44
      {45, 64, 300, 44, ScheduleKind::SeveralPages},
  };
  for (const Case& c : cases) {
    ScheduleLayout l = ChooseScheduleLayout(c.optimum, c.maximum, c.count);
    EXPECT_EQ(l.lines_per_page, c.lines) << c.optimum << "/" << c.maximum << " " << c.count;
    EXPECT_EQ(l.kind, c.kind) << c.optimum << "/" << c.maximum << " " << c.count;
  }
}

// A schedule line in the fixed 40-column form.
std::string Line(const std::string& track, int race, char mark = ' ') {
  char buf[64];
  // The result is 40 characters for a three-letter track and a race number below 100. From race
  // 100 on it is 41, as %2d sets only a minimum width.
  std::snprintf(buf, sizeof buf, "        %2d:%02d - %2d %s  -  7.0f %c       ", 1 + race % 12, race % 60, race,
                track.c_str(), mark);
  return buf;
}

TEST(ScheduleFilter, KeepsTheLinesOfCheckedTracksInTableOrder) {
  std::vector<std::string> table = {Line("Prx", 1), Line("FLx", 1), Line("Prx", 2),
                                    Line("prx", 3), "short",        Line("SAR", 4)};
  ASSERT_EQ(table[0].size(), 40u);
  // The track code is characters 4..6 of a report name, compared exactly.
  std::vector<ListItem> items = {{"A01Prx", false}, {"E~2Prx", false}, {"E02Prx", true}, {"", false},
                                 {"B01SAR7", true}, {"X01FLx", false}, {"AB", true}};
  // E02Prx selects Prx and B01SAR7 selects SAR. "prx" differs in case, FLx is named only by an
  // unchecked item, and the checked "AB" and the line "short" are too short to hold a code.
  EXPECT_EQ(FilterSchedule(table, items), (std::vector<std::string>{table[0], table[2], table[5]}));
  // The checked item that remains, "AB", has no track code. It must select nothing, rather than
  // match every line.
  items[2].checked = false;
  items[4].checked = false;
  EXPECT_TRUE(FilterSchedule(table, items).empty());
}

std::vector<std::string> Lines(int n) {
  std::vector<std::string> v;
  // Races count from 1, so index i holds race i + 1.
  for (int i = 1; i <= n; ++i) v.push_back(Line("Prx", i));
  return v;
}

struct Page {
  std::vector<CanvasOp> headings, lines;
};

// The drawn texts grouped by sheet, headings (18 pt) apart from lines.
std::vector<Page> Pages(const RecordingCanvas& c) {
  std::vector<Page> pages;
  // The size stays in force across sheets until the next font call, so it is not reset when a page
  // is added.
  int points = 0;
  for (const CanvasOp& op : c.ops) {
    // A sheet must be open before the first text is sorted in, because back() on an empty vector
    // is undefined.
    if (op.kind == CanvasOp::kBegin || op.kind == CanvasOp::kNewPage) pages.emplace_back();
    if (op.kind == CanvasOp::kFont) {
      EXPECT_EQ(op.s, "Courier New");
      EXPECT_EQ(op.y, 1);  // bold
      points = op.x;
    }
    if (op.kind == CanvasOp::kText) (points == 18 ? pages.back().headings : pages.back().lines).push_back(op);
  }
  return pages;
}

TEST(SchedulePrint, OnePageWithHeadingPitchAndGap) {
  RecordingCanvas canvas(5100, 6600, 600);
  std::vector<std::string> lines = Lines(20);
  // Puts other text in the first eight columns and after column 40. The print must blank the
  // former and cut the latter.
  lines[0] = "XXXXXXXX" + lines[0].substr(8) + "trailing text";
  PrintSchedule(lines, ChooseScheduleLayout(32, 64, 20), "Wed 28-Nov-1973", false, canvas);

  ASSERT_FALSE(canvas.ops.empty());
  EXPECT_EQ(canvas.ops.front().kind, CanvasOp::kBegin);
  EXPECT_EQ(canvas.ops.back().kind, CanvasOp::kEnd);
  // Orientation is left to the caller: printing must not set it.
  EXPECT_EQ(canvas.count(CanvasOp::kOrientation), 0);
  auto pages = Pages(canvas);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].headings.size(), 1u);
  EXPECT_EQ(pages[0].headings[0].s, "Wed 28-Nov-1973");
  EXPECT_EQ(pages[0].headings[0].x, 525);
  EXPECT_EQ(pages[0].headings[0].y, 75);

  // L = 32: pitch = trunc(0.9375 * 6600 / (1.0625 * 32)) = 181, gap 45.
  const auto& drawn = pages[0].lines;
  ASSERT_EQ(drawn.size(), 20u);
  EXPECT_EQ(drawn[0].s, "        " + Line("Prx", 1).substr(8, 32));
  EXPECT_EQ(drawn[0].s.size(), 40u);
  EXPECT_EQ(drawn[0].x, 0);
  // The first line starts half a gap below 325: 45 / 2 = 22.
  EXPECT_EQ(drawn[0].y, 325 + 22);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(drawn[i].y - drawn[i - 1].y, i % 4 == 0 ? 181 + 45 : 181) << "line " << i + 1;
}

TEST(SchedulePrint, TwoPagesAsSheetsOrAsHalves) {
  ScheduleLayout layout = ChooseScheduleLayout(32, 64, 70);
  RecordingCanvas sheets(5100, 6600, 600), halves(5100, 6600, 600);
  PrintSchedule(Lines(70), layout, "Race Date", false, sheets);
  PrintSchedule(Lines(70), layout, "Race Date", true, halves);

  auto two = Pages(sheets);
  ASSERT_EQ(two.size(), 2u);
  // 70 lines at 36 a page leave 34 for the second.
  EXPECT_EQ(two[0].lines.size(), 36u);
  EXPECT_EQ(two[1].lines.size(), 34u);
  EXPECT_EQ(two[1].headings[0].x, 525);
  EXPECT_EQ(two[1].lines[0].y, two[0].lines[0].y);  // the count restarts on each page
  EXPECT_EQ(two[1].lines[4].y - two[1].lines[3].y, two[0].lines[4].y - two[0].lines[3].y);

  auto one = Pages(halves);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].headings.size(), 2u);
  // The right half repeats the left one, moved by half the printable width: 5100 / 2 = 2550.
  EXPECT_EQ(one[0].headings[1].x, 525 + 2550);
  ASSERT_EQ(one[0].lines.size(), 70u);
  // Index 35 is the last line of the left half and 36 the first of the right, which starts again
  // at the top.
  EXPECT_EQ(one[0].lines[35].x, 0);
  EXPECT_EQ(one[0].lines[36].x, 2550);
  EXPECT_EQ(one[0].lines[36].y, one[0].lines[0].y);
}

TEST(SchedulePrint, SeveralPagesIgnoreTwoUp) {
  RecordingCanvas canvas(5100, 6600, 600);
  PrintSchedule(Lines(200), ChooseScheduleLayout(32, 64, 200), "Race Date", true, canvas);
  auto pages = Pages(canvas);
  // 200 lines at 32 a page fill six sheets and leave 8 lines for a seventh, although two-up is
  // asked for.
  ASSERT_EQ(pages.size(), 7u);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(pages[p].lines.size(), 32u);
  EXPECT_EQ(pages[6].lines.size(), 8u);
  for (const Page& page : pages) {
    EXPECT_EQ(page.headings.size(), 1u);
    EXPECT_EQ(page.lines[0].x, 0);
  }
  // Race 200 makes a 41-character line, so the cut to 32 characters after the blanks matters here
  // too.
  EXPECT_EQ(pages[6].lines[7].s, "        " + Line("Prx", 200).substr(8, 32));
}

TEST(SchedulePrint, PositionsScaleWithResolutionSoAFullPageFits) {
  // 300 dpi letter: 2550 x 3300. The fixed positions are pixels of a 600-dpi device.
  RecordingCanvas canvas(2550, 3300, 300);
  PrintSchedule(Lines(64), ChooseScheduleLayout(32, 64, 64), "Race Date", false, canvas);
  auto pages = Pages(canvas);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].headings[0].x, 262);
  EXPECT_EQ(pages[0].headings[0].y, 37);
  // The same pitch in whole numbers, since 0.9375 / 1.0625 is 15 / 17: 49500 / 1088 gives 45.
  int pitch = 15 * 3300 / (17 * 64);  // 45
  EXPECT_EQ(pages[0].lines[0].y, 162 + pitch / 4 / 2);
  // The last line's top lies at least a line's height inside the page.
  EXPECT_LT(pages[0].lines.back().y + pitch, 3300);
}

TEST(SchedulePrint, NothingIsDrawnWithoutLines) {
  RecordingCanvas canvas;
  // A count of 0 still yields a valid one-page layout, so the empty list itself has to stop the
  // printing before BeginDoc.
  PrintSchedule({}, ChooseScheduleLayout(32, 64, 0), "Race Date", false, canvas);
  EXPECT_TRUE(canvas.ops.empty());
}

TEST(SchedulePrint, PrinterFailureAbortsTheDocument) {
  RecordingCanvas canvas;
  // The count is of texts already recorded, so five succeed and the sixth throws.
  canvas.FailAtText(5);
  EXPECT_THROW(PrintSchedule(Lines(20), ChooseScheduleLayout(32, 64, 20), "Race Date", false, canvas), PrinterError);
  // Abort has to be the last call: an EndDoc in its place would finish a partial document.
  EXPECT_EQ(canvas.ops.back().kind, CanvasOp::kAbort);
}

}  // namespace
}  // namespace pm
