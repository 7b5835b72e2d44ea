/*
 * Checks the rewriting of the odds tables in a report file. The fixture writes given bytes to a
 * file, runs the re-pricing on it with a temporary path beside it, and hands back what the file
 * then holds for an exact comparison. Small helpers build header lines and rows of exact width,
 * because a table is recognised by column position and line length. The expected values of each
 * odds column follow one rule: odds o count as a chance of 1 / (o + 1), the chances of the rows
 * that stay add up to S, and the new odds are S * (o + 1) - 1.
 */
#include "store/reprice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/file_error.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using Lines = std::vector<std::string>;

// An odds table's header line: captions, then the rule over the two fields
// at columns 70 to 78.
std::string Header(const std::string& caption = " No Horse") {
  std::string line = caption;
  // Pads or cuts the caption to 69 characters, so the rule starts at column 70 whatever the
  // caption. The 11 characters added next bring the line to 80.
  line.resize(69, ' ');
  line += "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4  ";
  return line;
}

// An odds row of 80 characters with its fields at columns 70-73 and 75-78.
std::string Row(const std::string& x, const std::string& y, const std::string& text = "  1 Some Horse") {
  std::string line = text;
  line.resize(69, ' ');
  // x and y must have four characters each: 69 + 4 + 1 + 4 + 2 = 80. A row of any other length
  // would end the table.
  line += x + " " + y + "  ";
  return line;
}

std::string Join(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class RepriceTest : public ::testing::Test {
 protected:
  std::string Reprice(const std::string& bytes) {
    test::WriteAll(file_, bytes);
    RepriceReportFile(file_, temp_);
    // Checked on each run, so a temporary file left behind fails the very test that caused it. It
    // has to be EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(std::filesystem::exists(temp_));
    return test::ReadAll(file_);
  }
  // Must stay ahead of file_ and temp_, whose initialisers use it.
  test::TempDir dir_;
  std::filesystem::path file_ = dir_ / "A1xTam01";
  std::filesystem::path temp_ = dir_ / "Pacemark.TMP";
};

TEST_F(RepriceTest, WorkedExampleIsByteExact) {
  // Odds of 1.0 and 4.0 are chances of 0.5 and 0.2, together 0.7. The new odds are 0.7 * 2 - 1 =
  // 0.4 and 0.7 * 5 - 1 = 2.5, and the zero before the point is written as a blank.
  const Lines in = {"report title",   Header(), Row(" 1.0", " 1.0", "  1 First"), Row(" 4.0", " 4.0", "  2 Second"), "",
                    "after the table"};
  const Lines out = {
      "report title",   Header(), Row("  .4", "  .4", "  1 First"), Row(" 2.5", " 2.5", "  2 Second"), "",
      "after the table"};
  EXPECT_EQ(Reprice(Join(in)), Join(out));
  // The blanked zero reads back as the same value: a second run keeps it.
  EXPECT_EQ(Reprice(Join(out)), Join(out));
}

struct Case {
  // Shown when a case fails. The test names use the case's index instead, since GoogleTest allows
  // no spaces in them.
  const char* what;
  Lines in;
  Lines out;
};

// GoogleTest finds this function by the argument's namespace and prints the words in place of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// RepriceTest already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class RepriceCases : public RepriceTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RepriceCases, Rewrites) { EXPECT_EQ(Reprice(Join(GetParam().in)), Join(GetParam().out)) << GetParam().what; }

std::string Long(std::size_t n, char fill) { return std::string(n, fill); }

// Puts the same value in both fields of each row. For 40 rows of 9.0 the chances add up to 40 *
// 0.1 = 4, so each row becomes 4 * 10 - 1 = 39.0.
Lines ManyRows(int n, const std::string& value) {
  Lines rows;
  for (int i = 0; i < n; ++i) rows.push_back(Row(value, value, "  " + std::to_string(i + 1) + " Horse"));
  return rows;
}

// Lets a case join single lines and the rows from ManyRows, which a braced list cannot splice in
// by itself.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Three cases worked out. Odds 1.5 and 9.0 add up to 0.4 + 0.1 = 0.5, so 1.5 becomes 0.5 * 2.5 - 1
// = 0.25, rounded to .3. A table with one row at 1.0 has the sum 0.5 and ends at 0.5 * 2 - 1 = 0.
// Odds 0.0 and 99.0 add up to 1.01, so 99.0 becomes 1.01 * 100 - 1 = 100.0, of which the
// four-character field keeps "100.".
INSTANTIATE_TEST_SUITE_P(
    Tables, RepriceCases,
    ::testing::Values(
        // Half away from zero on the decimal value: 0.25 becomes 0.3, not 0.2.
        Case{"rounding of a half",
             {Header(), Row(" 1.5", " 1.0"), Row(" 9.0", " 1.0"), ""},
             {Header(), Row("  .3", " 1.0"), Row(" 4.0", " 1.0"), ""}},
        Case{"scratch marks dropped, the rest re-priced",
             {Header(), Row(" 1.0", " 1.0"), Row(" 9.0", " 9.0", "  3 Gone!"), "   out ! of the race",
              Row(" 4.0", " 4.0"), "end"},
             {Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5"), "end"}},
        Case{"every row scratched",
             {Header(), Row(" 1.0", " 1.0", "!"), Row(" 2.0", " 2.0", "!"), "end"},
             {Header(), "end"}},
        Case{"header followed at once by a non-row",
             {Header(), "not a row", Row(" 1.0", " 4.0")},
             {Header(), "not a row", Row(" 1.0", " 4.0")}},
        Case{"a row of 79 characters ends the table",
             {Header(), Row(" 1.0", " 1.0").substr(0, 79), Row(" 1.0", " 1.0")},
             {Header(), Row(" 1.0", " 1.0").substr(0, 79), Row(" 1.0", " 1.0")}},
        Case{"a row of 81 characters ends the table",
             {Header(), Row(" 1.0", " 1.0") + "x", Row(" 1.0", " 1.0")},
             {Header(), Row(" 1.0", " 1.0") + "x", Row(" 1.0", " 1.0")}},
        Case{"a scratch mark outside a table stays",
             {"Scratch this!", Row(" 1.0", " 4.0", "!")},
             {"Scratch this!", Row(" 1.0", " 4.0", "!")}},
        Case{"a table at the end of the file",
             {Header(), Row(" 1.0", " 1.0"), Row(" 4.0", " 4.0")},
             {Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5")}},
        Case{"an ending header line opens no table",
             {Header(), Row(" 1.0", " 1.0"), Row(" 4.0", " 4.0"), Header("second"), Row(" 1.0", " 1.0")},
             {Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5"), Header("second"), Row(" 1.0", " 1.0")}},
        Case{"two tables, each with its own sums",
             {Header(), Row(" 1.0", " 1.0"), "", Header(), Row(" 1.0", " 1.0"), Row(" 4.0", " 4.0"), ""},
             {Header(), Row("  .0", "  .0"), "", Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5"), ""}},
        Case{"each field with its own sum",
             {Header(), Row(" 1.0", " 3.0"), Row(" 4.0", " 3.0"), ""},
             {Header(), Row("  .4", " 1.0"), Row(" 2.5", " 1.0"), ""}},
        Case{"signs, and reading stops at a non-number",
             {Header(), Row("+1.0", " 1.x"), Row(" 4.x", "+4.0"), ""},
             {Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5"), ""}},
        Case{"five characters lose the last one",
             {Header(), Row(" 0.0", " 0.0"), Row("99.0", "99.0"), ""},
             {Header(), Row("  .0", "  .0"), Row("100.", "100."), ""}},
        // A field of -1 or less has no chance: the table stands as it is,
        // its scratch-marked lines included.
        Case{"a field of -1",
             {Header(), Row(" 1.0", "-1.0"), Row(" 9.0", " 9.0", "out!"), Row(" 4.0", " 4.0"), ""},
             {Header(), Row(" 1.0", "-1.0"), Row(" 9.0", " 9.0", "out!"), Row(" 4.0", " 4.0"), ""}},
        Case{"a field below -1",
             {Header(), Row("-2.5", " 1.0"), Row(" 4.0", " 4.0")},
             {Header(), Row("-2.5", " 1.0"), Row(" 4.0", " 4.0")}},
        Case{"more than 31 rows are all re-priced", Concat({{Header()}, ManyRows(40, " 9.0"), {""}}),
             Concat({{Header()}, ManyRows(40, "39.0"), {""}})},
        // Long lines are never cut: the file goes back into the report text.
        Case{"long lines pass through whole",
             {Long(200, 'a') + "!", Header(), Row(" 1.0", " 1.0"), Row(" 4.0", " 4.0"), Long(300, 'b')},
             {Long(200, 'a') + "!", Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5"), Long(300, 'b')}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST_F(RepriceTest, LineEndsBecomeCrLf) {
  // The table must be found with bare LF ends too, and its last row, closed only by the end of the
  // file, gains a CR LF. The lone CR is dropped and ends no line.
  const std::string in = "lf only\nlone\rcr\r\n" + Header() + "\n" + Row(" 1.0", " 1.0") + "\n" + Row(" 4.0", " 4.0");
  EXPECT_EQ(Reprice(in), Join({"lf only", "lonecr", Header(), Row("  .4", "  .4"), Row(" 2.5", " 2.5")}));
}

TEST_F(RepriceTest, MissingFileFailsAndLeavesNoTemp) {
  // A missing source has to throw, not pass for an empty report.
  EXPECT_THROW(RepriceReportFile(dir_ / "missing", temp_), FileError);
  EXPECT_FALSE(std::filesystem::exists(temp_));
}

}  // namespace
}  // namespace pm
