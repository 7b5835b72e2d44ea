/*
 * Checks the list of reports offered for selection and the shortening of the E reports in it. A
 * list is a row of items read as columns of 15, with blank items as padding, so the tests compare
 * its total size together with the index of each name. The shortening tests build the text of a
 * report with two boxes and derive the expected result from the same builder. They depend on a
 * twin file with "~" in the name, which keeps the full text while the listed file is rewritten.
 */
#include <gtest/gtest.h>

#include <map>

#include "store/catalogue.h"
#include "store/file_error.h"
#include "store/report_split.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// A layout as its size and its non-empty items by index.
struct Layout {
  std::size_t size;
  std::map<std::size_t, std::string> names;
  // The size takes part in the comparison, so a missing or extra column of blanks fails even when
  // all names match.
  bool operator==(const Layout&) const = default;
};

// Lets a failed comparison print the size and the index of each name.
std::ostream& operator<<(std::ostream& os, const Layout& l) {
  os << l.size << " items:";
  for (const auto& [i, n] : l.names) os << " " << i << "=" << n;
  return os;
}

Layout LayoutOf(const Catalogue& c) {
  Layout l{c.items.size(), {}};
  for (std::size_t i = 0; i < c.items.size(); ++i)
    if (!c.items[i].name.empty()) l.names[i] = c.items[i].name;
  return l;
}

// The default selects every group, so a case that gives only types depends on the type letters
// alone.
Settings Selecting(const std::string& types, const std::string& groups = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ") {
  Settings s;
  s.types = types;
  s.groups = groups;
  return s;
}

std::vector<std::string> Numbered(const std::string& prefix, int count) {
  std::vector<std::string> names;
  // The leading zero makes byte order equal to number order for up to 100 names, which the
  // index-based expectations need.
  for (int i = 0; i < count; ++i) names.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
  return names;
}

TEST(BuildReportList, TheWorkedLayout) {
  // T1 = "Fer" sorts before T2 = "Sac"; both are in group B.
  const std::vector<std::string> registry = {"X1xSac",   "B1xSac01", "A1xSac",   "B1xFer02", "E1xFer",
                                             "B1xFer01", "A1xFer",   "B1xSac02", "B1xFer03"};
  TempDir dir;
  const Catalogue c = BuildReportList(dir.path(), registry, Selecting("AXEB"), false);
  // Each track's B reports start a new column, at 0 and 15, while the A reports of both tracks
  // share the one at 45. An X report stands 15 places after its A report: A1xSac is at 46, so
  // X1xSac is at 61. Index 60 stays blank because Fer has no X report. Five columns make 75 items.
  const Layout want{75,
                    {{0, "B1xFer01"},
                     {1, "B1xFer02"},
                     {2, "B1xFer03"},
                     {15, "B1xSac01"},
                     {16, "B1xSac02"},
                     {30, "E1xFer"},
                     {45, "A1xFer"},
                     {46, "A1xSac"},
                     {61, "X1xSac"}}};
  EXPECT_EQ(LayoutOf(c), want);
  // X reports and blank items start unchecked.
  for (const ListItem& item : c.items) EXPECT_EQ(item.checked, !item.name.empty() && item.name[0] != 'X') << item.name;
  EXPECT_EQ(c.selected, 0);
}

struct LayoutCase {
  const char* what;
  std::vector<std::string> registry;
  Settings settings;
  Layout layout;
};

TEST(BuildReportList, LayoutCases) {
  std::vector<std::string> fifteen = Numbered("B1xFer", 15), sixteen = Numbered("B1xFer", 16);
  auto with = [](std::vector<std::string> v, std::vector<std::string> more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  auto column = [](const std::vector<std::string>& names, std::size_t from) {
    std::map<std::size_t, std::string> m;
    // Names take consecutive indexes, so sixteen from 0 run on into index 15, the top of the
    // second column.
    for (std::size_t i = 0; i < names.size(); ++i) m[from + i] = names[i];
    return m;
  };
  auto merged = [](std::map<std::size_t, std::string> a, const std::map<std::size_t, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  std::vector<std::string> many_a = Numbered("A1xFer", 31);
  std::map<std::size_t, std::string> many_a_layout;
  for (std::size_t i = 0; i < 31; ++i) {
    // A and X columns alternate, so each further 15 A reports move on by 30. Report 30 lands at 2
    // * 30 + 0 = 60 and its X partner at 75, which makes six columns or 90 items. The single X
    // report is repeated beside every A report of its track.
    many_a_layout[(i / 15) * 30 + i % 15] = many_a[i];
    many_a_layout[(i / 15) * 30 + i % 15 + 15] = "X1xFer";
  }

  const LayoutCase cases[] = {
      {"nothing", {}, Selecting("AXEB"), {0, {}}},
      {"a full column needs no spacer",
       with(fifteen, {"B1xSac"}),
       Selecting("B"),
       {30, merged(column(fifteen, 0), {{15, "B1xSac"}})}},
      {"sixteen of one track run into the next column",
       with(sixteen, {"B1xSac"}),
       Selecting("B"),
       {45, merged(column(sixteen, 0), {{30, "B1xSac"}})}},
      {"no X without the type A", {"A1xFer", "X1xFer", "E1xFer"}, Selecting("XE"), {15, {{0, "E1xFer"}}}},
      {"no X without an A of its track", {"A1xFer", "X1xSac"}, Selecting("AX"), {30, {{0, "A1xFer"}}}},
      {"X not selected", {"A1xFer", "X1xFer"}, Selecting("A"), {30, {{0, "A1xFer"}}}},
      {"the later of two X reports",
       {"X1xFer", "A1xFer", "X2xFer"},
       Selecting("AX"),
       {30, {{0, "A1xFer"}, {15, "X2xFer"}}}},
      {"one X beside two A reports",
       {"A2xFer", "X1xFer", "A1xFer"},
       Selecting("AX"),
       {30, {{0, "A1xFer"}, {1, "A2xFer"}, {15, "X1xFer"}, {16, "X1xFer"}}}},
      {"a code in two groups, either selected",
       {"B1xPx", "B2xPx"},
       Selecting("B", "R"),
       {15, {{0, "B1xPx"}, {1, "B2xPx"}}}},
      {"the other group", {"B1xPx"}, Selecting("B", "I"), {15, {{0, "B1xPx"}}}},
      {"a group that does not hold it", {"B1xPx", "B1xTam"}, Selecting("B", "A"), {15, {{0, "B1xTam"}}}},
      {"a code in no row", {"B1xZZZ", "B1xtam", "B1x"}, Selecting("B"), {0, {}}},
      {"\"@\" selects group G", {"B1xWOx"}, Selecting("B", "@"), {15, {{0, "B1xWOx"}}}},
      {"another type letter is never listed", {"C1xFer", "a1xFer"}, Selecting("Ca"), {0, {}}},
      {"bytes compare unsigned, a prefix first",
       {"B1xFer\x82", "B1xFerz", "B1xFer1", "B1xFer"},
       Selecting("B"),
       {15, {{0, "B1xFer"}, {1, "B1xFer1"}, {2, "B1xFerz"}, {3, "B1xFer\x82"}}}},
      {"more A reports than 30, all of them", with(many_a, {"X1xFer"}), Selecting("AX"), {90, many_a_layout}},
  };
  TempDir dir;
  for (const LayoutCase& c : cases) {
    const Catalogue cat = BuildReportList(dir.path(), c.registry, c.settings, false);
    EXPECT_EQ(LayoutOf(cat), c.layout) << c.what;
    // An empty list has no item to select, hence -1.
    EXPECT_EQ(cat.selected, c.layout.size ? 0 : -1) << c.what;
  }
}

TEST(ApplyStandardCheckState, NamesAreCheckedExceptXReports) {
  std::vector<ListItem> items = {{"A1xFer", false}, {"", true}, {"X1xFer", true}, {"E1xFer", false}, {"x1", false}};
  ApplyStandardCheckState(items);
  std::vector<bool> marks;
  for (const ListItem& i : items) marks.push_back(i.checked);
  // The blank item loses the mark it had, and "x1" is checked because only a capital X counts.
  EXPECT_EQ(marks, (std::vector<bool>{true, false, false, true, true}));
}

// --------------------------------------------------------------- E trimming

std::string Perf(int n) {
  std::string line = "perf " + std::to_string(n);
  line.resize(70, ' ');
  // Bars at indexes 41 and 63, characters 42 and 64, mark a performance line.
  line[41] = '\xB3';
  line[63] = '\xB3';
  return line;
}

const std::string kTop = "  \xDA" + std::string(8, '\xC4') + "\xC2" + std::string(7, '\xC4') + "\xC4\xC4\xBF";
const std::string kBottom = "  \xC0" + std::string(8, '\xC4') + "\xC1" + std::string(12, '\xC4') + "\xD9";

// An E report of two graph boxes: nine performance lines, each with a note
// line after it, and three performance lines.
struct EReport {
  std::string long_line = std::string(100, 'L') + std::string(30, 'M');
  std::string half_bar = [] {
    std::string l(50, ' ');
    l[41] = '\xB3';  // a bar at character 42 only, and a line too short for 64
    return l;
  }();
  // Uses long_line, which therefore has to be declared first.
  std::vector<std::string> head = {"\x0C@E1xFer01 Performances", long_line, ""};
  std::vector<std::string> Box1(int keep) const {
    std::vector<std::string> lines = {kTop, "header", half_bar};
    for (int i = 1; i <= 9 && i <= keep; ++i) {
      lines.push_back(Perf(i));
      if (i < keep) lines.push_back("note " + std::to_string(i));
    }
    lines.push_back(kBottom);
    return lines;
  }
  std::vector<std::string> Box2(int keep) const {
    std::vector<std::string> lines = {"between boxes", kTop};
    // Each box has its own count, so a limit of 7 leaves these three lines whole.
    for (int i = 1; i <= 3 && i <= keep; ++i) lines.push_back(Perf(10 + i));
    lines.push_back(kBottom);
    lines.push_back("after");
    return lines;
  }
  // The report with up to `keep` performance lines per box; the long line
  // cut to 127 characters when `cut`.
  std::string Text(int keep, bool cut) const {
    std::vector<std::string> all = head;
    // The long line has 130 characters, so the cut takes the last three.
    if (cut) all[1].resize(127);
    for (const auto& part : {Box1(keep), Box2(keep)}) all.insert(all.end(), part.begin(), part.end());
    std::string out;
    for (const std::string& l : all) out += l + "\r\n";
    return out;
  }
};

TEST(LimitPerformances, KeepsTheFirstLinesOfEveryBox) {
  TempDir dir;
  const EReport e;
  // The whole box when the limit exceeds nine: "note 9" after the last one.
  std::string whole = e.Text(10, true);
  const struct {
    int limit;
    // Limits of 0 and below work as 1, so a box keeps at least its first performance line.
    std::string want;
  } cases[] = {{0, e.Text(1, true)}, {1, e.Text(1, true)}, {7, e.Text(7, true)},
               {14, whole},          {20, whole},          {-3, e.Text(1, true)}};
  // Only the twin is written. The listed file comes into being with the first call.
  WriteAll(dir / "E1~Fer01", e.Text(10, false));
  for (const auto& c : cases) {
    // The limits go down and up again over the same output. Growing from 1 to 7 lines works only
    // because each call starts from the twin.
    LimitPerformances(dir.path(), "E1xFer01", c.limit);
    EXPECT_EQ(ReadAll(dir / "E1xFer01"), c.want) << "limit " << c.limit;
  }
  // The twin has to stay complete, or a later, higher limit could not bring lines back.
  EXPECT_EQ(ReadAll(dir / "E1~Fer01"), e.Text(10, false));
}

TEST(BuildReportList, TrimsListedEReportsWhenAsked) {
  TempDir dir;
  const EReport e;
  WriteAll(dir / "Pacemark.TXT", e.Text(10, false));
  WriteAll(dir / "DuzaDump.LST", "");
  ReportStore store;
  // The split creates the report file, its twin and the registry that the calls below use.
  SplitReportText(dir.path(), store);
  Settings s = Selecting("E");
  s.limit = 7;

  BuildReportList(dir.path(), store.registry, s, false);
  EXPECT_EQ(ReadAll(dir / "E1xFer01"), e.Text(10, false)) << "no refresh: untouched";
  BuildReportList(dir.path(), store.registry, s, true);
  EXPECT_EQ(ReadAll(dir / "E1xFer01"), e.Text(7, true));
  s.limit = 1;
  BuildReportList(dir.path(), store.registry, s, true);
  EXPECT_EQ(ReadAll(dir / "E1xFer01"), e.Text(1, true));
  s.groups = "A";  // not listed: not trimmed
  // A limit of 14 would restore the whole report, so the unchanged one-line result shows that the
  // file was not rewritten.
  s.limit = 14;
  BuildReportList(dir.path(), store.registry, s, true);
  EXPECT_EQ(ReadAll(dir / "E1xFer01"), e.Text(1, true));

  // The re-join brings back the whole report from the twin.
  JoinReportText(dir.path(), store);
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), e.Text(10, false));
}

TEST(BuildReportList, AMissingTwinIsAFileError) {
  TempDir dir;
  // Only the listed file exists, without its twin.
  WriteAll(dir / "E1xFer01", "x\r\n");
  try {
    BuildReportList(dir.path(), {"E1xFer01"}, Selecting("E"), true);
    FAIL() << "no error";
  } catch (const FileError& err) {
    EXPECT_EQ(std::string(err.what()), "File not found: \"" + (dir / "E1~Fer01").string() + "\"");
  }
  // The twin must be opened before the listed file is replaced, otherwise its text would be lost
  // here.
  EXPECT_EQ(ReadAll(dir / "E1xFer01"), "x\r\n");
}

}  // namespace
}  // namespace pm
