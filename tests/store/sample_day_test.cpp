// The sample day that the run command and other tests rely on: it decodes
// exactly, and carries every shape of report text the program reads.
#include "sample_day.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/resources.h"
#include "print/page_renderer.h"
#include "print/recording_canvas.h"
#include "store/data_file.h"
#include "store/files.h"
#include "store/report_split.h"
#include "store/reprice.h"
#include "store/track_groups.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// One report as it stands in the text. The first entry of lines is the marker line itself.
struct Report {
  std::string name;
  std::vector<std::string> lines;
};

// Cuts the text wherever MarkerName gives a name. Unlike the split, it opens a new entry for a
// repeated name too, and HoldsEveryKindOfReport relies on that to notice repeats. Lines before the
// first marker are dropped.
std::vector<Report> ReportsOf(const fs::path& text) {
  std::vector<Report> reports;
  LineReader in(text);
  std::string line;
  while (in.Next(line)) {
    std::string name = MarkerName(line);
    // Done before the line is stored, so a marker line goes into its own report and not into the
    // one before.
    if (!name.empty()) reports.push_back({name, {}});
    if (!reports.empty()) reports.back().lines.push_back(line);
  }
  return reports;
}

class SampleDay : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSampleDataFile(dat_, options_);
    // The last argument is the identifier that decoding stamps into the text. The tests below look
    // for it there.
    result_ = DecodeDataFile(dat_, txt_, "1234");
  }
  // 40 reports, day 19123 and seed 7. Fixed options give the same bytes on each run.
  SampleOptions options_{40, 19123, 7};
  test::TempDir dir_;
  fs::path dat_ = dir_ / "Pacemark.DAT";
  fs::path txt_ = dir_ / "Pacemark.TXT";
  DecodeResult result_;
};

TEST_F(SampleDay, DecodesToItsReportText) {
  const std::string text = test::ReadAll(txt_);
  EXPECT_EQ(text, SampleReportText(options_, "1234"));
  EXPECT_EQ(text.size() % kDataBlockSize, 0u);
  EXPECT_EQ(result_.day_number, 19123);
  EXPECT_EQ(result_.blocks_expected, text.size() / kDataBlockSize);
  EXPECT_EQ(result_.blocks_found, result_.blocks_expected);

  const std::string dat = test::ReadAll(dat_);
  // The data file is one block longer than the text, for the header block at its front. ASSERT,
  // because the lines below index into dat.
  ASSERT_EQ(dat.size(), text.size() + kDataBlockSize);
  // The block count takes two bytes, low byte first. The casts keep a byte of 0x80 or more from
  // turning negative before the two are combined.
  EXPECT_EQ(static_cast<unsigned char>(dat[0]) | static_cast<unsigned char>(dat[1]) << 8, result_.blocks_expected);
  // 19123 is 0x4AB3, so byte 2 holds 0xB3 and byte 3 holds 0x4A.
  EXPECT_EQ(dat[2], static_cast<char>(19123 & 0xFF));
  EXPECT_EQ(dat[3], static_cast<char>(19123 >> 8));
  EXPECT_EQ(dat.substr(4, kDataBlockSize - 4), std::string(kDataBlockSize - 4, '\0'));

  // Same options, same bytes; another seed, another day.
  EXPECT_EQ(SampleSourceText(options_), SampleSourceText(options_));
  SampleOptions other = options_;
  other.seed = 8;
  EXPECT_NE(SampleSourceText(other), SampleSourceText(options_));
}

TEST_F(SampleDay, IdentifierFieldsAreStampedEverywhere) {
  const std::string source = SampleSourceText(options_);
  bool across_block_end = false;
  // A field of four bytes at offset kDataBlockSize - 4 just fits into its block. One that starts a
  // byte later leaves its last byte to the next block, and the sample must contain such a field so
  // that stamping across a block end is tried.
  for (std::size_t i = source.find('\x01'); i != std::string::npos; i = source.find('\x01', i + 1))
    across_block_end |= i % kDataBlockSize > kDataBlockSize - 4;
  EXPECT_TRUE(across_block_end) << "no identifier field runs across a block end";

  const std::string text = test::ReadAll(txt_);
  EXPECT_EQ(text.find('\x01'), std::string::npos);
  int fields = 0;
  LineReader in(txt_);
  std::string line;
  while (in.Next(line)) {
    std::size_t id = line.find("ID: ");
    if (id == std::string::npos) continue;
    ++fields;
    // id counts from 0, so id + 1 is the column, and the field must start at column 17 or later.
    EXPECT_GE(id + 1, 17u) << line;  // stamped by the print job
    EXPECT_EQ(line.substr(id + 4, 4), "1234") << line;
  }
  EXPECT_GE(fields, options_.reports);
}

TEST_F(SampleDay, HoldsEveryKindOfReport) {
  const std::vector<Report> reports = ReportsOf(txt_);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(options_.reports));
  std::map<char, int> types;
  std::set<std::string> names, tracks;
  bool form_feed = false, stx = false, text_after_name = false;
  for (const Report& r : reports) {
    ++types[r.name[0]];
    EXPECT_TRUE(names.insert(r.name).second) << "repeated " << r.name;
    // A tilde in third place marks a twin file's name, so no report may carry one.
    EXPECT_NE(r.name[2], '~');
    const std::string code(TrackCode(r.name));
    EXPECT_TRUE(TrackWanted(code, "ABCDEFGHIJKLMNOPQRSTUVWXY")) << r.name;
    tracks.insert(code);
    const std::string& marker = r.lines.front();
    form_feed |= marker.find('\f') != std::string::npos;
    stx |= marker.find('\x02') != std::string::npos;
    // Asks for more than one character after the name. With the at sign at index 1 and a name of 8
    // characters, the name ends at index 9 and the character that closes it is at 10, so the size
    // must be over 1 + 1 + 8 + 1 = 11.
    text_after_name |= marker.size() > marker.find('@') + 1 + r.name.size() + 1;
  }
  // Has to come before the loop, where types[t] would insert a missing letter and so raise the
  // size.
  EXPECT_EQ(types.size(), 4u);
  for (char t : {'A', 'X', 'E', 'B'}) EXPECT_GT(types[t], 0) << t;
  EXPECT_GE(tracks.size(), 3u);
  EXPECT_TRUE(form_feed && stx && text_after_name);
}

TEST_F(SampleDay, EReportsHaveGraphBoxesAroundTheLimit) {
  const std::string top = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  // 1 + 8 + 1 + 12 + 1 = 23 characters, the same width as from index 41 to index 63, where the
  // rows counted below have their sides.
  const std::string bottom = "\xC0" + std::string(8, '\xC4') + "\xC1" + std::string(12, '\xC4') + "\xD9";
  int fewest = 1000, most = 0, boxes = 0;
  for (const Report& r : ReportsOf(txt_)) {
    if (r.name[0] != 'E') continue;
    // Checks the pairing: a top may come only outside a box, a bottom or a row only inside one,
    // and no box may be open when the report ends.
    bool in_box = false;
    int count = 0;
    for (const std::string& l : r.lines) {
      if (l.find(top) != std::string::npos) {
        EXPECT_FALSE(in_box) << r.name;
        in_box = true;
        count = 0;
      } else if (l.find(bottom) != std::string::npos) {
        EXPECT_TRUE(in_box) << r.name;
        in_box = false;
        ++boxes;
        fewest = std::min(fewest, count);
        most = std::max(most, count);
      } else if (l.size() >= 64 && l[41] == '\xB3' && l[63] == '\xB3') {
        EXPECT_TRUE(in_box) << r.name;
        ++count;
      }
    }
    EXPECT_FALSE(in_box) << r.name;
  }
  EXPECT_GT(boxes, 20);
  // Boxes with fewer than seven rows and boxes with more must both occur, so that the sample
  // covers either side of that number.
  EXPECT_LT(fewest, 7);
  EXPECT_GT(most, 7);
}

TEST_F(SampleDay, AReportsCarryOddsTablesInTheRepricingLayout) {
  const std::string rule = "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4";
  for (const Report& r : ReportsOf(txt_)) {
    if (r.name[0] != 'A' && r.name[0] != 'X') continue;
    int tables = 0;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      const std::string& l = r.lines[i];
      // The length is tested first, so substr(69, 9) cannot run out of range.
      if (l.size() != 80 || l.substr(69, 9) != rule) continue;
      ++tables;
      std::size_t rows = 0;
      while (i + 1 + rows < r.lines.size()) {
        const std::string& row = r.lines[i + 1 + rows];
        // In a field such as " 1.0" at index 69 the point is at 71. The second field starts at 74
        // and has its point at 76.
        if (row.size() != 80 || row[71] != '.' || row[76] != '.') break;
        ++rows;
      }
      EXPECT_GE(rows, 7u) << r.name;
    }
    EXPECT_GT(tables, 0) << r.name;
  }
}

// Each odds column is a full set of chances, as the re-pricing assumes:
// re-pricing an untouched report moves its odds by rounding only.
TEST_F(SampleDay, OddsColumnsAddUpToOne) {
  const std::vector<Report> reports = ReportsOf(txt_);
  const Report& a = reports.front();
  ASSERT_EQ(a.name[0], 'A');
  const fs::path file = dir_ / "A-report";
  {
    // Close() and the end of the inner block finish the file before the re-pricing opens it.
    OutFile out(file);
    for (const std::string& l : a.lines) out.WriteLine(l);
    out.Close();
  }
  RepriceReportFile(file, dir_ / "Pacemark.TMP");
  std::vector<std::string> after;
  LineReader in(file);
  for (std::string l; in.Next(l);) after.push_back(l);
  // Equal counts show that no line was dropped as scratched, and they let line i be compared with
  // line i below.
  ASSERT_EQ(after.size(), a.lines.size());
  int rows = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::string& was = a.lines[i];
    if (was.size() != 80 || was[71] != '.' || was[76] != '.') {
      EXPECT_EQ(after[i], was);
      continue;
    }
    ++rows;
    for (std::size_t at : {69u, 74u}) {
      const double before = std::stod(was.substr(at, 4)), now = std::stod(after[i].substr(at, 4));
      // The new odds are S * (before + 1) - 1, so a sum S within 5% of 1 moves them by at most
      // 0.05 * (before + 1). Another 0.1 allows for rounding to one decimal. Odds of 4.0 may thus
      // shift by 0.05 * 5 + 0.1 = 0.35.
      EXPECT_NEAR(now, before, 0.05 * (before + 1) + 0.1) << was;
    }
  }
  EXPECT_GT(rows, 30);
}

TEST(SampleDaySize, AThousandReportsAreAboutEightMegabytes) {
  // The bounds come to 7000 to 9500 bytes for a report on average.
  const std::size_t size = SampleReportText({1000, 19000, 1}).size();
  EXPECT_GT(size, 7'000'000u);
  EXPECT_LT(size, 9'500'000u);
}

TEST(SampleFolder, IsLaidOutWithItsDataFile) {
  test::TempDir dir;
  const fs::path folder = dir / "QuillrockData" / "Pacemark";
  fs::create_directories(folder / "data");  // an existing folder, other case
  LayOutSampleFolder(folder, {});
  // Data is not in this list, since the layout has to use the folder that is already there as
  // "data".
  for (const char* sub : {"Exec", "Help", "Archive"}) EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
  EXPECT_FALSE(fs::exists(folder / "Data"));
  EXPECT_TRUE(FileExists(folder / "data" / "Pacemark.DAT"));
}

// The graph boxes of the E reports and of the built-in E legend, printed in
// a driver mode: each performance line shows its mark between the box sides.
TEST(SampleDayMarks, PrintInTheDriverModes) {
  test::TempDir dir;
  std::string text = SampleReportText({40, 19000, 1});
  const std::vector<std::pair<std::string, std::string>> sources = {{"sample day", text},
                                                                    {"E legend", std::string(ResourceBytes('E'))}};
  for (const auto& [what, bytes] : sources) {
    test::WriteAll(dir / "p.PRN", bytes);
    test::RecordingCanvas canvas;
    WinPrintFile(dir / "p.PRN", 'J', canvas);
    int boxed = 0, marked = 0;
    for (const auto& op : canvas.ops) {
      // In mode 'J' the box sides arrive as '|', at the same indexes 41 and 63 as in the report
      // text. The size is tested before the indexing.
      if (op.kind != test::CanvasOp::kText || op.s.size() < 64 || op.s[41] != '|' || op.s[63] != '|') continue;
      ++boxed;
      // The 21 characters from index 42 to 62 are the inside of the box.
      if (op.s.substr(42, 21).find('*') != std::string::npos) ++marked;
    }
    // Without this check a printout with no boxes at all would pass the next one as 0 == 0.
    EXPECT_GT(boxed, 5) << what;
    EXPECT_EQ(marked, boxed) << what;
  }
}

}  // namespace
}  // namespace pm
