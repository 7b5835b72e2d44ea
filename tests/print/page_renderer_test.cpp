#include "print/page_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/page_recorder.h"
#include "print/print_fixture.h"
#include "print/recording_canvas.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::BlocksPage;
using test::CanvasOp;
using test::RecordingCanvas;
using test::TextBlock;

class PageRendererTest : public ::testing::Test {
 protected:
  // Renders `prn_bytes`; the canvas defaults to letter at 600 dpi.
  void Render(const std::string& prn_bytes, char layout) {
    test::WriteAll(dir_ / "Pacemark.PRN", prn_bytes);
    legal = WinPrintFile(dir_ / "Pacemark.PRN", layout, canvas).value_or(legal);
  }
  std::vector<std::string> Texts(const std::vector<CanvasOp>& sheet, int x) {
    std::vector<std::string> out;
    for (const CanvasOp& op : sheet)
      if (op.x == x) out.push_back(op.s);
    return out;
  }
  test::TempDir dir_;
  RecordingCanvas canvas;
  bool legal = true;
};

std::vector<std::string> Numbered(const std::string& tag, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(tag + std::to_string(i));
  return v;
}

TEST_F(PageRendererTest, LandscapeTwoColumnsOnOneSheet) {
  // Letter landscape: device 6285 x 4781, columns at x 157 and 3535, y from 79.
  Render(BlocksPage({45, 45}), 'G');  // 92 stored lines with the final empty one
  ASSERT_GE(canvas.ops.size(), 3u);
  EXPECT_EQ(canvas.ops[0].kind, CanvasOp::kOrientation);
  EXPECT_EQ(canvas.ops[0].s, "landscape");
  EXPECT_EQ(canvas.ops[1].kind, CanvasOp::kBegin);
  EXPECT_EQ(canvas.ops[2].kind, CanvasOp::kFont);
  EXPECT_EQ(canvas.ops[2].s, "Courier New");
  EXPECT_EQ(canvas.ops[2].x, 7);
  EXPECT_EQ(canvas.ops[2].y, 1);
  EXPECT_EQ(canvas.ops.back().kind, CanvasOp::kEnd);
  EXPECT_EQ(canvas.count(CanvasOp::kFont), 1);

  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Texts(sheets[0], 157), Numbered("a", 45));
  EXPECT_EQ(Texts(sheets[0], 3535), Numbered("b", 45));
  EXPECT_EQ(sheets[0][0].y, 79);
  EXPECT_EQ(sheets[0][1].y, 79 + 106);  // 4781 / 45 = 106.2
  EXPECT_FALSE(legal);
}

TEST_F(PageRendererTest, SheetsPerPageByLayout) {
  struct Case {
    char layout;
    int lines;
    std::size_t sheets;
  };
  const Case cases[] = {{'H', 120, 1}, {'H', 121, 2}, {'J', 90, 1}, {'J', 91, 2}, {'I', 91, 2},
                        {'J', 480, 4}, {'G', 90, 1},  {'G', 91, 1}, {'G', 181, 2}};
  for (const Case& c : cases) {
    RecordingCanvas fresh;
    test::WriteAll(dir_ / "p.PRN", test::FourBlockPage(c.lines));
    legal = WinPrintFile(dir_ / "p.PRN", c.layout, fresh).value_or(legal);
    EXPECT_EQ(fresh.Sheets().size(), c.sheets) << c.layout << " " << c.lines;
  }
}

// The preview's record of a layout holds, page by page, what the renderer
// draws on the printer, laid out on that printer's paper.
TEST_F(PageRendererTest, RecordedPagesAreThePrintersSheets) {
  for (char layout : {'G', 'J'}) {
    test::WriteAll(dir_ / "p.PRN", BlocksPage({60, 59, 59, 40}));
    RecordingCanvas printed;
    WinPrintFile(dir_ / "p.PRN", layout, printed);
    RecordingCanvas paper;
    PageRecorder recorder(paper);
    WinPrintFile(dir_ / "p.PRN", layout, recorder);
    EXPECT_EQ(paper.count(CanvasOp::kOrientation), 1) << layout;
    EXPECT_EQ(paper.count(CanvasOp::kBegin), 0) << layout;  // the printer is only measured
    const RecordedPages& pages = recorder.pages();
    const auto sheets = printed.Sheets();
    ASSERT_EQ(pages.pages.size(), sheets.size()) << layout;
    ASSERT_GT(sheets.size(), 1u) << layout;
    const CanvasOp& font = printed.ops[2];
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      ASSERT_EQ(pages.pages[i].size(), sheets[i].size()) << layout << " page " << i;
      for (std::size_t k = 0; k < sheets[i].size(); ++k) {
        const RecordedText& t = pages.pages[i][k];
        EXPECT_EQ(t.text, sheets[i][k].s);
        EXPECT_EQ(t.x, sheets[i][k].x);
        EXPECT_EQ(t.y, sheets[i][k].y);
        const RecordedFont& f = pages.fonts[t.font];
        EXPECT_EQ(f.name, font.s);
        EXPECT_EQ(f.points, font.x);
        EXPECT_EQ(f.bold, font.y != 0);
      }
    }
  }
}

TEST_F(PageRendererTest, ThirdLandscapeColumnStandsAloneOnTheSecondSheet) {
  Render(BlocksPage({60, 59, 59}), 'G');  // 181 stored lines
  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(Texts(sheets[0], 157), Numbered("a", 60));
  EXPECT_EQ(Texts(sheets[0], 3535), Numbered("b", 59));
  EXPECT_EQ(Texts(sheets[1], 157), Numbered("c", 59));
  EXPECT_EQ(sheets[1].size(), 59u);
}

TEST_F(PageRendererTest, EvenSplitPutsSeparatorsBetweenBlocks) {
  auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.push_back("");  // the separator line is drawn as an empty text
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Render(BlocksPage({30, 30, 30}), 'G');
  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Texts(sheets[0], 157), Numbered("a", 30));
  EXPECT_EQ(Texts(sheets[0], 3535), joined(Numbered("b", 30), Numbered("c", 30)));

  canvas.ops.clear();
  Render(BlocksPage({40, 20, 30}), 'G');
  sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Texts(sheets[0], 157), Numbered("a", 40));
  EXPECT_EQ(Texts(sheets[0], 3535), joined(Numbered("b", 20), Numbered("c", 30)));
  // Runs of blank lines print as one separator; the separator takes a pitch.
  std::vector<CanvasOp> right;
  for (const CanvasOp& op : sheets[0])
    if (op.x == 3535) right.push_back(op);
  EXPECT_EQ(right[20].s, "");
  EXPECT_EQ(right[21].y - right[20].y, right[20].y - right[19].y);
}

TEST_F(PageRendererTest, PitchIsCappedAndRoundedHalfToEven) {
  struct Case {
    int printable_height;  // portrait; the device height is 20/21 of it
    int column_lines;
    int first_y, pitch;
  };
  const Case cases[] = {
      {6300, 20, 75, 120},  // device 6000: 300 per line, capped at 120
      {5007, 64, 59, 74},   // device 4768: 74.5 to even
      {5074, 64, 60, 76},   // device 4832: 75.5 to even
      {5292, 90, 63, 56},   // device 5040: the first y needs extended precision
      {4452, 90, 52, 47},   // device 4240
  };
  for (const Case& c : cases) {
    RecordingCanvas fresh(5100, c.printable_height);
    test::WriteAll(dir_ / "p.PRN", TextBlock(c.column_lines));
    legal = WinPrintFile(dir_ / "p.PRN", 'J', fresh).value_or(legal);
    auto sheets = fresh.Sheets();
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(static_cast<int>(sheets[0].size()), c.column_lines);
    EXPECT_EQ(sheets[0][0].x, 677);  // 765 of 5400 on a 4781-pixel width
    EXPECT_EQ(sheets[0][0].y, c.first_y) << c.printable_height;
    EXPECT_EQ(sheets[0][1].y - sheets[0][0].y, c.pitch) << c.printable_height;
  }
}

TEST_F(PageRendererTest, BoxCharactersPrintAsLookAlikesAndLinesAreCut) {
  std::string long_line(100, 'w');
  long_line[79] = 'Y';
  Render("\xC9\xCD\xBB\xB3\xDB\xE1\xAE\xAF\xB0\xB1\xB2\xC5\x80\r\n" + long_line + "\r\n", 'H');
  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].size(), 2u);
  EXPECT_EQ(sheets[0][0].s, "+-+|* <>_*#+ ");
  EXPECT_EQ(sheets[0][1].s, long_line.substr(0, 80));
  EXPECT_EQ(sheets[0][0].x, 1089);  // 1230 of 5400 on 4781 pixels
  EXPECT_EQ(canvas.ops[2].x, 7);    // layout H prints in 7 points
}

TEST_F(PageRendererTest, FormFeedAndStxBreakPages) {
  Render("lost\x02one\r\ntwo\r\ndropped\fthree\r\nfour", 'J');
  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(Texts(sheets[0], 677), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Texts(sheets[1], 677), (std::vector<std::string>{"three", "four"}));
  EXPECT_EQ(canvas.ops[2].x, 9);  // layouts I and J print in 9 points
}

TEST_F(PageRendererTest, PagesWithoutTwoLinesOrWithoutTextStartNoSheet) {
  // Before the first marker: no lines; a one-line page; an all-blank page;
  // then text; then a trailing one-line page.
  Render("\f@A1\r\x02  \r\n\r\n\x01\r\n\x02one\r\ntwo\r\n\x02z", 'J');
  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Texts(sheets[0], 677), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(canvas.count(CanvasOp::kNewPage), 0);

  canvas.ops.clear();
  Render("\f@A1", 'J');  // nothing to print: the document is still begun and ended
  ASSERT_EQ(canvas.ops.size(), 4u);
  EXPECT_EQ(canvas.ops[1].kind, CanvasOp::kBegin);
  EXPECT_EQ(canvas.ops[3].kind, CanvasOp::kEnd);
}

TEST_F(PageRendererTest, FewerBlocksThanColumnsGiveOneColumnPerBlock) {
  Render(TextBlock(150), 'H');  // N = 2 by the line count, but one block
  auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].size(), 150u);
  EXPECT_EQ(sheets[0][1].y - sheets[0][0].y, 42);  // 6285 / 150 = 41.9

  canvas.ops.clear();
  Render(TextBlock(10) + std::string(200, '\r'), 'J');  // ten lines, two hundred blank
  sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].size(), 10u);
}

TEST_F(PageRendererTest, LongPaperMovesLandscapeColumnsAndSetsTheLegalFlag) {
  // Legal at 600 dpi: landscape device width 8000, columns at 540 and 4410.
  RecordingCanvas legal_paper(5100, 8400);
  legal = false;
  test::WriteAll(dir_ / "p.PRN", BlocksPage({45, 45}));
  legal = WinPrintFile(dir_ / "p.PRN", 'G', legal_paper).value_or(legal);
  EXPECT_TRUE(legal);
  auto sheets = legal_paper.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Texts(sheets[0], 600).size(), 45u);
  EXPECT_EQ(Texts(sheets[0], 4900).size(), 45u);

  // Portrait keeps its position but still writes the flag; A4 is not long.
  RecordingCanvas portrait_legal(5100, 8400), a4(4960, 7016);
  legal = false;
  legal = WinPrintFile(dir_ / "p.PRN", 'J', portrait_legal).value_or(legal);
  EXPECT_TRUE(legal);
  EXPECT_EQ(portrait_legal.Sheets()[0][0].x, 677);
  legal = WinPrintFile(dir_ / "p.PRN", 'J', a4).value_or(legal);
  EXPECT_FALSE(legal);
}

TEST_F(PageRendererTest, UnknownLayoutBeginsNoDocument) {
  legal = WinPrintFile(dir_ / "missing.PRN", 'K', canvas).value_or(legal);
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_TRUE(legal);
}

TEST_F(PageRendererTest, PrinterFailureAbortsTheDocument) {
  canvas.FailAtText(3);
  EXPECT_THROW(Render(TextBlock(10), 'J'), PrinterError);
  EXPECT_EQ(canvas.ops.back().kind, CanvasOp::kAbort);
  EXPECT_EQ(canvas.count(CanvasOp::kEnd), 0);

  RecordingCanvas untouched;
  EXPECT_THROW(WinPrintFile(dir_ / "missing.PRN", 'J', untouched), std::exception);
  EXPECT_TRUE(untouched.ops.empty());
}

}  // namespace
}  // namespace pm
