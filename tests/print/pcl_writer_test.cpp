#include "print/pcl_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "print/print_fixture.h"
#include "store/file_error.h"
#include "store/file_layer.h"
#include "support/faulty_file_layer.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::BlocksPage;
using test::TextBlock;

const std::string kEsc = "\x1b";
const std::string kFontJ = kEsc + "(s0p12.00h10.00v0s2b0T";
const std::string kFontHG = kEsc + "(s0p16.67h8.50v0s2b0T";
const std::string kSymbols = kEsc + "(10U";

// The row goes out before the column, the reverse of the argument order. The literal 0 in front of
// each number is part of the expected bytes, and Sheets finds a cursor move by the first one.
std::string Move(int x, int y) { return kEsc + "&a0" + std::to_string(y) + "v0" + std::to_string(x) + "H"; }

class PclWriterTest : public ::testing::Test {
 protected:
  // Calls within a test overwrite the same two files. After a first call, the presence of
  // Pacemark.PCL says nothing about whether a later call wrote a file.
  std::string Pcl(const std::string& prn_bytes, char layout, bool legal = false, bool duplex = false) {
    test::WriteAll(dir_ / "Pacemark.PRN", prn_bytes);
    PclPrintFile(dir_ / "Pacemark.PRN", dir_ / "Pacemark.PCL", layout, legal, duplex);
    return test::ReadAll(dir_ / "Pacemark.PCL");
  }
  test::TempDir dir_;
};

// The stream read back: each sheet's lines with their cursor positions.
struct PclLine {
  int x, y;
  std::string text;
};
struct PclSheet {
  std::vector<PclLine> lines;
};

// Opens one sheet at the start and another at each form feed, so the one still open at the end is
// dropped. An empty stream therefore gives no sheets, and text after the last form feed is lost.
std::vector<PclSheet> Sheets(const std::string& pcl) {
  std::vector<PclSheet> sheets(1);
  std::size_t i = 0;
  while (i < pcl.size()) {
    if (pcl[i] == '\f') {
      sheets.emplace_back();
      ++i;
    } else if (pcl.compare(i, 4, kEsc + "&a0") == 0) {
      std::size_t v = pcl.find('v', i), h = pcl.find('H', v);
      // PclLine takes x first, but the stream holds y first. In "&a090v0540H" the digits between
      // "&a0" and 'v' give y = 90, and "0540" gives x = 540, as stoi reads base 10 despite the
      // leading zero.
      PclLine line{std::stoi(pcl.substr(v + 1, h - v - 1)), std::stoi(pcl.substr(i + 4, v - i - 4)), ""};
      i = h + 1;
      while (i < pcl.size() && pcl[i] != '\x1b' && pcl[i] != '\f') line.text += pcl[i++];
      sheets.back().lines.push_back(line);
    } else {
      ++i;  // other commands
    }
  }
  sheets.pop_back();  // after the last form feed comes only the reset
  return sheets;
}

TEST_F(PclWriterTest, ThreeLinePageByteForByte) {
  // Three lines spread over 7200 decipoints would be 2400 apart; the cap of 120 puts them at 90,
  // 210 and 330. The blank middle line still gets its cursor move, with no text after it.
  std::string expected = kEsc + "E" + kEsc + "&l0O" + kFontJ + kSymbols + Move(540, 90) + "A" + Move(540, 210) +
                         Move(540, 330) + "B" + "\f" + kEsc + "E";
  EXPECT_EQ(Pcl("A\r\n\r\nB", 'J'), expected);
  EXPECT_EQ(Move(540, 90), kEsc + "&a090v0540H");
}

TEST_F(PclWriterTest, DuplexAndLegalCommandsFollowTheOrientation) {
  // The order is part of the expectation: reset, orientation, duplex, legal paper, font, symbol
  // set.
  std::string header = kEsc + "E" + kEsc + "&l0O" + kEsc + "&l1S" + kEsc + "&l3A" + kFontHG + kSymbols;
  std::string pcl = Pcl("A\r\n\r\nB", 'H', /*legal=*/true, /*duplex=*/true);
  EXPECT_EQ(pcl.substr(0, header.size()), header);
  EXPECT_EQ(pcl.substr(header.size(), Move(1080, 90).size()), Move(1080, 90));

  // Landscape never sends duplex; legal moves the columns.
  std::string land = Pcl("A\r\n\r\nB", 'G', /*legal=*/true, /*duplex=*/true);
  std::string land_header = kEsc + "E" + kEsc + "&l1O" + kEsc + "&l3A" + kFontHG + kSymbols + Move(720, 90) + "A";
  EXPECT_EQ(land.substr(0, land_header.size()), land_header);
  EXPECT_EQ(land.find(kEsc + "&l1S"), std::string::npos);
}

TEST_F(PclWriterTest, ReservedLayoutPrintsAsJAndUnknownLetterWritesNoFile) {
  std::string prn = BlocksPage({30, 40});
  EXPECT_EQ(Pcl(prn, 'I'), Pcl(prn, 'J'));
  test::WriteAll(dir_ / "Pacemark.PRN", prn);
  // A separate output name is needed, since the calls above have already created Pacemark.PCL.
  PclPrintFile(dir_ / "Pacemark.PRN", dir_ / "Other.PCL", 'K', false, false);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Other.PCL"));
}

TEST_F(PclWriterTest, SheetsPerPageByLayoutAndPaper) {
  struct Case {
    char layout;
    bool legal;
    int lines;  // stored lines, in four blocks
    std::size_t sheets;
  };
  // Pairs sit on either side of a sheet limit. Portrait letter holds 120 lines in H and 90 in J,
  // and legal raises both by 1.3 to 156 and 117. G sets two columns side by side, so 91 lines
  // still fit on one sheet and only a third column, at 181, opens another.
  const Case cases[] = {
      {'H', false, 120, 1}, {'H', false, 121, 2}, {'H', true, 156, 1},  {'H', true, 157, 2},
      {'J', false, 90, 1},  {'J', false, 91, 2},  {'J', true, 117, 1},  {'J', true, 118, 2},
      {'G', false, 90, 1},  {'G', false, 91, 1},  {'G', false, 181, 2}, {'G', true, 91, 1},
  };
  for (const Case& c : cases) {
    std::string prn = test::FourBlockPage(c.lines);
    EXPECT_EQ(Sheets(Pcl(prn, c.layout, c.legal)).size(), c.sheets) << c.layout << " " << c.lines << " " << c.legal;
  }
}

TEST_F(PclWriterTest, LandscapeColumnsSitLeftAndRight) {
  // 181 lines in three blocks: columns 1 and 2 on sheet 1, column 3 alone.
  std::string prn = BlocksPage({60, 59, 59});
  // The 180 line ends make 181 stored lines, because the empty text after the last CR LF counts as
  // a line too. That is one more than two columns of 90 hold.
  ASSERT_EQ(std::count(prn.begin(), prn.end(), '\n'), 180);
  auto sheets = Sheets(Pcl(prn, 'G'));
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].lines.front().x, 180);
  EXPECT_EQ(sheets[0].lines.front().text, "a1");
  EXPECT_EQ(sheets[0].lines.back().x, 4050);
  EXPECT_EQ(sheets[0].lines.back().text, "b59");
  EXPECT_EQ(sheets[1].lines.front().x, 180);
  EXPECT_EQ(sheets[1].lines.front().text, "c1");
  EXPECT_EQ(sheets[1].lines.back().x, 180);
  // The empty 181st line leaves no cursor move behind, so c59 is the last line read back.
  EXPECT_EQ(sheets[1].lines.back().text, "c59");
}

TEST_F(PclWriterTest, StepIsRoundedHalfToEvenAndLegalPortraitStretched) {
  struct Case {
    char layout;
    bool legal;
    int column_lines;
    int step;
  };
  // The two kinds of tie show the rounding: 112.5 goes down to 112 and 97.5 goes up to 98, both to
  // the even neighbour. The legal factor is applied before rounding, as in 7200/100 = 72, then
  // 93.6, then 94.
  const Case cases[] = {
      {'J', false, 64, 112},                         // 7200/64 = 112.5
      {'H', false, 64, 112}, {'G', false, 48, 112},  // 5400/48 = 112.5
      {'J', true, 100, 94},                          // 72 * 1.3 = 93.6
      {'H', true, 96, 98},                           // 75 * 1.3 = 97.5, to even
      {'G', true, 48, 112},                          // landscape is not stretched
      {'J', false, 40, 120},                         // 180, capped
  };
  for (const Case& c : cases) {
    auto sheets = Sheets(Pcl(TextBlock(c.column_lines), c.layout, c.legal));
    ASSERT_FALSE(sheets.empty());
    const auto& lines = sheets[0].lines;
    ASSERT_EQ(static_cast<int>(lines.size()), c.column_lines);
    EXPECT_EQ(lines[0].y, 90);
    EXPECT_EQ(lines[1].y - lines[0].y, c.step) << c.layout << " " << c.column_lines << " " << c.legal;
  }
}

TEST_F(PclWriterTest, BytesPassUnchangedAndLinesAreCutAt80) {
  std::string line = "x\xC9\xCD\xBB\x02y";
  std::string long_line(100, 'w');
  // Y lands at index 79, the 80th character, and Z at the 81st, so a cut that is off by one in
  // either direction changes the last character kept.
  long_line.replace(79, 2, "YZ");
  auto sheets = Sheets(Pcl(line + "\r\n" + long_line + "\r\n", 'J'));
  ASSERT_EQ(sheets.size(), 1u);  // STX breaks no page
  ASSERT_EQ(sheets[0].lines.size(), 2u);
  EXPECT_EQ(sheets[0].lines[0].text, line);
  EXPECT_EQ(sheets[0].lines[1].text.size(), 80u);
  EXPECT_EQ(sheets[0].lines[1].text.back(), 'Y');
}

TEST_F(PclWriterTest, FormFeedBreaksPagesAndDropsTheTextBeforeIt) {
  // "lost" and "dropped" stand between the last line end and a break, so neither is printed. The
  // first page is left empty and adds no sheet, which leaves two.
  std::string pcl = Pcl("lost\fone\r\ntwo\r\ndropped\ffirst\r\nsecond", 'J');
  auto sheets = Sheets(pcl);
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(sheets[0].lines.size(), 2u);
  EXPECT_EQ(sheets[0].lines[0].text, "one");
  EXPECT_EQ(sheets[0].lines[1].text, "two");
  EXPECT_EQ(sheets[1].lines[0].text, "first");
  // Two pages: each has its own reset pair.
  EXPECT_EQ(pcl.substr(0, 2), kEsc + "E");
  EXPECT_NE(pcl.find(kEsc + "E" + kEsc + "E"), std::string::npos);
}

TEST_F(PclWriterTest, PagesWithoutTextWriteNothing) {
  EXPECT_EQ(Pcl("", 'J'), "");
  EXPECT_EQ(Pcl("\f@A1", 'J').substr(0, 2), kEsc + "E");  // one stored line prints
  EXPECT_EQ(Sheets(Pcl("\f@A1", 'J')).size(), 1u);
  // A line holding only the byte 0x01 counts as blank, just like one of spaces.
  EXPECT_EQ(Pcl("\f\f   \r\n\x01\r\n\r\n\f", 'H'), "");  // empty and all-blank pages
}

TEST_F(PclWriterTest, FewerBlocksThanColumnsUseOneColumnPerBlock) {
  // One block of 150 lines in layout H: one column, its lines closer.
  auto sheets = Sheets(Pcl(TextBlock(150), 'H'));
  // In four blocks, more than 120 lines would take a second sheet; a single block is not split, so
  // all 150 stay together.
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].lines.size(), 150u);
  EXPECT_EQ(sheets[0].lines[1].y - sheets[0].lines[0].y, 48);  // 7200/150

  // Ten text lines and a hundred blank ones: an ordinary page.
  auto sparse = Sheets(Pcl(TextBlock(10) + std::string(200, '\r'), 'H'));
  // Blank lines at the end of a page neither open a sheet nor get cursor moves, unlike a blank
  // line between two text lines.
  ASSERT_EQ(sparse.size(), 1u);
  EXPECT_EQ(sparse[0].lines.size(), 10u);
}

TEST_F(PclWriterTest, MissingPrintFileThrows) {
  EXPECT_THROW(PclPrintFile(dir_ / "none.PRN", dir_ / "x.PCL", 'J', false, false), std::exception);
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

TEST(PclDarknessTest, AChoiceChangesOnlyTheStrokeWeightField) {
  test::TempDir dir;
  test::WriteAll(dir / "Pacemark.PRN", "\fA\r\n\r\nB\r\n\fC\r\n");
  auto pcl = [&](char layout, int weight) {
    PclPrintFile(dir / "Pacemark.PRN", dir / "Pacemark.PCL", layout, true, true, weight);
    return test::ReadAll(dir / "Pacemark.PCL");
  };
  // No choice (and anything out of range) keeps weight 2; the four levels
  // give the doubled level.
  const struct { int darkness, weight; } levels[] = {{-1, 2}, {0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 2}};
  for (const auto& level : levels) EXPECT_EQ(StrokeWeightOf(level.darkness), level.weight) << level.darkness;
  for (char layout : {'G', 'H', 'J'}) {
    const std::string usual = pcl(layout, kDefaultStrokeWeight);
    // Without a match here the replacement loop below would change nothing and prove nothing.
    ASSERT_NE(usual.find("v0s2b0T"), std::string::npos);
    for (int weight : {0, 4, 6}) {
      // Patches the usual stream instead of spelling out a new one. Index 3 of "v0s2b0T" is the
      // weight digit, so weight 6 gives "v0s6b0T"; this works only for weights of one digit.
      std::string expected = usual;
      for (std::size_t at = 0; (at = expected.find("v0s2b0T", at)) != std::string::npos; at += 7)
        expected[at + 3] = static_cast<char>('0' + weight);
      EXPECT_EQ(pcl(layout, weight), expected) << layout << " weight " << weight;
    }
  }
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// A print file with every kind of page boundary a cut can meet: a leading
// break, empty and all-blank pages, breaks in a row, pages of more than 480
// lines and of long lines, a lone LF, a CR without LF, the break as the
// first and the last byte of a line, and no break at the end.
std::string AwkwardPrintFile() {
  // Each entry gets a form feed appended, which drops whatever follows its last line end:
  // "dropped" becomes an empty page, and FourBlockPage(181) loses its last line, while the 91-line
  // page keeps all of its lines thanks to the added CR LF.
  const std::string pages[] = {
      "",
      test::BlocksPage({30, 40}),
      "",
      "   \r\n\r\n\x01\r\n",
      test::FourBlockPage(181),
      test::TextBlock(500, "m"),
      std::string(100, 'w') + "\r\n\xC9\x02\r\nshort\n line\rlast",
      "dropped",
      test::BlocksPage({3, 1, 2, 1, 5}) + "dropped too",
      test::FourBlockPage(91) + "\r\n",
  };
  std::string text;
  for (int round = 0; round < 3; ++round)
    for (const std::string& page : pages) text += page + "\f";
  return text + test::BlocksPage({12, 9});  // the file ends inside a page
}

struct Job {
  char layout;
  bool legal, duplex;
};
const Job kJobs[] = {{'G', false, false}, {'G', true, false}, {'H', false, true},
                     {'H', true, true},   {'J', true, false}, {'I', false, true}};

TEST(PclWorkTest, TheStreamIsTheSameWhereverThePrintFileIsCut) {
  test::TempDir dir;
  const auto prn = dir / "Pacemark.PRN", pcl = dir / "Pacemark.PCL";
  std::string text = AwkwardPrintFile();
  // The text already ends with CR LF, so the endings stop the file after a complete line, on a
  // break, or after one more blank line.
  for (const std::string& ending : {std::string(), std::string("\f"), std::string("\r\n")}) {
    test::WriteAll(prn, text + ending);
    for (const Job& job : kJobs) {
      // A piece size of 1 << 30 is larger than the file, so nothing is cut; this run gives the
      // reference stream.
      PclPrintFile(prn, pcl, job.layout, job.legal, job.duplex, kDefaultStrokeWeight, {1 << 30, 0});
      const std::string alone = test::ReadAll(pcl);
      // Guards against comparing empty streams, which would match whatever the writer did.
      ASSERT_GT(alone.size(), 10000u);
      // Pieces of one page each (a cut after every break), of a few pages,
      // and of many; one worker and more than the pieces in flight.
      for (const PclWork work : {PclWork{1, 1}, PclWork{1, 3}, PclWork{300, 2}, PclWork{2000, 3}, PclWork{6000, 4}}) {
        PclPrintFile(prn, pcl, job.layout, job.legal, job.duplex, kDefaultStrokeWeight, work);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long streams.
        EXPECT_TRUE(test::ReadAll(pcl) == alone)
            << job.layout << " legal " << job.legal << " duplex " << job.duplex << " pieces " << work.piece_bytes
            << " workers " << work.workers << " ending " << ending.size();
      }
    }
  }
}

// Counts the entries of the process's task directory, one per thread on Linux. Elsewhere it
// returns 0 each time, so the comparison of counts passes without testing anything.
std::size_t ThreadCount() {
  const std::filesystem::path tasks = "/proc/self/task";  // where the system shows them
  if (!std::filesystem::exists(tasks)) return 0;
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tasks), {}));
}

TEST(PclWorkTest, AFailedWriteEndsTheJobWithTheFileErrorAndNoThreadLeft) {
  test::TempDir dir;
  const auto prn = dir / "Pacemark.PRN", pcl = dir / "Pacemark.PCL";
  std::string text;
  while (text.size() < 700000) text += AwkwardPrintFile() + "\f";
  test::WriteAll(prn, text);
  // Runs one job with its nth write failing for lack of space and returns the error text. A job
  // that finishes without an error is recorded as a failure, so nth must not exceed the number of
  // writes the job makes.
  auto failure = [&](std::size_t nth, const PclWork& work) {
    test::FaultyFileLayer layer;
    layer.FailAt(test::FileCall::kWrite, nth, ENOSPC);
    // Declared after the layer, so it is destroyed first and the layer outlives its use.
    ScopedFileLayer in_place(layer);
    try {
      PclPrintFile(prn, pcl, 'G', false, false, kDefaultStrokeWeight, work);
    } catch (const FileError& e) {
      EXPECT_TRUE(layer.failed());
      return std::string(e.what());
    }
    ADD_FAILURE() << "no error from write " << nth;
    return std::string();
  };
  const std::size_t threads = ThreadCount();
  // The uncut job sets the expected message; the runs with three workers must report the same text
  // whichever write fails.
  const std::string alone = failure(1, {1 << 30, 0});
  ASSERT_NE(alone.find("Pacemark.PCL"), std::string::npos) << alone;
  for (std::size_t nth : {1, 2, 6}) {
    EXPECT_EQ(failure(nth, {3000, 3}), alone) << "write " << nth;
    // Counted as soon as the error has been caught, so the workers must have ended before
    // PclPrintFile lets it out.
    EXPECT_EQ(ThreadCount(), threads);
  }
  // The next job runs whole.
  PclPrintFile(prn, pcl, 'G', false, false, kDefaultStrokeWeight, {3000, 3});
  // Read now, because the next call writes to the same path.
  const std::string pipelined = test::ReadAll(pcl);
  PclPrintFile(prn, pcl, 'G', false, false, kDefaultStrokeWeight, {1 << 30, 0});
  EXPECT_TRUE(pipelined == test::ReadAll(pcl));
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// A user's PCL file rewritten: whichever call fails (a full disk on a
// write, a sync, the close, the rename), the old file is as it was and no
// temporary file is left beside it; unbroken, it holds the new stream.
TEST(PclWriteFileTest, AFailureAnywhereKeepsTheOldTargetWhole) {
  test::TempDir dir;
  const std::filesystem::path prn = dir / "day.prn", target = dir / "day.pcl";
  std::string text;
  while (text.size() < 300000) text += test::TextBlock(40) + "\f";
  test::WriteAll(prn, text);
  PclPrintFile(prn, dir / "expect.pcl", 'J', false, false);
  const std::string expect = test::ReadAll(dir / "expect.pcl");
  std::filesystem::remove(dir / "expect.pcl");
  test::FaultyFileLayer counter;
  {
    ScopedFileLayer in_place(counter);
    PclWriteFile(prn, target, 'J', false, false);
  }
  EXPECT_TRUE(test::ReadAll(target) == expect);
  std::size_t trials = 0, failures = 0;
  for (test::FileCall call : {test::FileCall::kOpenWrite, test::FileCall::kWrite, test::FileCall::kSync,
                              test::FileCall::kClose, test::FileCall::kRename}) {
    for (std::size_t n = 1; n <= counter.calls(call); ++n) {
      SCOPED_TRACE(std::string(test::FileCallName(call)) + " " + std::to_string(n));
      test::WriteAll(target, "the old stream");
      test::FaultyFileLayer layer;
      layer.FailAt(call, n, ENOSPC);
      bool threw = false;
      {
        ScopedFileLayer in_place(layer);
        try {
          PclWriteFile(prn, target, 'J', false, false);
        } catch (const FileError&) {
          threw = true;
        }
      }
      // A failure that costs nothing (closing the mapped print file) may
      // pass: the new stream is then whole.
      EXPECT_TRUE(test::ReadAll(target) == (threw ? std::string("the old stream") : expect));
      failures += threw;
      std::size_t files = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
      EXPECT_EQ(files, 2u);  // the print file and the target
      ++trials;
    }
  }
  EXPECT_GE(trials, 5u);
  EXPECT_GE(failures, trials - 1);
}

}  // namespace
}  // namespace pm
