/*
 * Checks how a day's report text is cut into one file per report and later put together again.
 * Typically a test writes a text with marker lines into a fresh working folder, splits it, and
 * looks at the registry and the exact names and bytes of the files. A join then turns the report
 * files back into the text, going by the registry that the split filled in, so the split has to
 * come first. The failure cases compare the folder before and after, since an error must leave
 * either the text alone or all the pieces beside it, not a mixture.
 */
#include <gtest/gtest.h>

#ifndef _WIN32  // the full-disk and read-only cases use POSIX limits
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <set>

#include "store/file_error.h"
#include "store/report_split.h"
#include "store_fixtures.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::CrLf;
using test::Marker;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;
using Names = std::set<std::string>;

#ifndef _WIN32
// Writes at or beyond `bytes` in a regular file fail with EFBIG, which the
// program reports as "Disk full": a full disk without a small file system.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write return EFBIG, so the code under test meets an ordinary error.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    // Just the soft limit drops. The hard limit stays as it was, so the destructor may raise the
    // soft one again without privileges.
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  // Puts the limit back before the signal handler, so that no write can meet the low limit while
  // SIGXFSZ is deadly again. The limit holds for the whole process, so an object of this class
  // should live only around the call being tested.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  // What std::signal returned, kept so that the earlier handling comes back whatever it was.
  void (*old_handler_)(int) = nullptr;
};
#endif

// The working folder is a sub-folder of the temporary folder, so anything
// written beside it is written "outside".
class SplitTest : public ::testing::Test {
 protected:
  // root is declared before folder and members are built in that order, so root.path() is ready
  // here. With the two declarations swapped, folder would be made from an unbuilt TempDir.
  SplitTest() : folder(root.path() / "work") {
    fs::create_directory(folder);
    // These folders take up four names that a report must not have. Files() lists regular files
    // only, so they do not show in its results.
    for (const char* sub : {"Exec", "Data", "Help", "Archive"}) fs::create_directory(folder / sub);
    // SplitReportText reads its schedule from this list and fails without it. The two lines are
    // what a split leaves in store.schedule unless a test rewrites or removes the list.
    WriteAll(folder / "DuzaDump.LST", CrLf({"one", "two"}));
  }

  void WriteText(const std::vector<std::string>& lines) { WriteAll(folder / "Pacemark.TXT", CrLf(lines)); }

  // The regular files of the working folder.
  Names Files() const {
    // A set, since directory_iterator gives the entries in no fixed order.
    Names names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  }

  // Everything in the temporary folder that is not the working folder's own.
  Names Outside() const {
    // Names are kept relative to the temporary folder and at any depth, so a file "x" written
    // beside the working folder shows up as "x".
    Names names;
    for (auto it = fs::recursive_directory_iterator(root.path()); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path p = it->path();
      if (p == folder) {
        // Without this the walk would step into the working folder, and the reports rightly
        // written there would count as outside. The continue still runs the ++it, which then
        // passes over the folder's contents.
        it.disable_recursion_pending();
        continue;
      }
      names.insert(p.lexically_relative(root.path()).string());
    }
    return names;
  }

  TempDir root;
  fs::path folder;
  ReportStore store;
};

TEST(MarkerName, NamesAndNonNames) {
  // An empty name means that the line starts no report. The literal "abc\x02" is closed before
  // "def" because a hex escape takes in every hex digit that follows it, and d, e and f are hex
  // digits.
  const struct {
    std::string line;
    std::string name;
  } cases[] = {
      {"\x0C@A1xTam01 12/01", "A1xTam01"},
      {"abc\x02"
       "def@E1xSAx\tmore",
       "E1xSAx"},                                       // STX anywhere, a tab ends the name
      {"\x0C@A1xTam01\x0Cnext", "A1xTam01"},            // any control character ends it
      {"\x0C x@B1xTam @E1xTam", "B1xTam"},              // the first "@" counts
      {"\x0C@A1xTam\x82\xE9", "A1xTam\x82\xE9"},        // codes above 127 belong to the name
      {"\x0C@A1xTam0123456789XYZ", "A1xTam012345678"},  // cut to 15
      {"\x0C@Pacemark.TXTabcdef", "Pacemark.TXTabc"},   // cut first, then judged
      {"\x0C@Exec2", "Exec2"},
      {"@A1xTam01", ""},       // no form feed or STX
      {"\x0C@ A1xTam01", ""},  // "@" followed by a space
      {"\x0C@ @A1xTam01", ""},
      {"\x0C no at sign", ""},
      {"\x0C@", ""},
      // Names that must not become files.
      {"\x0C@Ab", ""},
      {"\x0C@A1~Tam01", ""},
      {"\x0C@../../x", ""},
      {"\x0C@a/b/c", ""},
      {"\x0C@a\\b\\c", ""},
      {"\x0C@C:xTam", ""},
      {"\x0C@Pacemark.TXT", ""},
      {"\x0C@pacemark.prn", ""},
      {"\x0C@PACEMARK.PCL", ""},
      {"\x0C@Pacemark.Tmp", ""},
      {"\x0C@duzadump.lst", ""},
      {"\x0C@Exec", ""},
      {"\x0C@DATA", ""},
      {"\x0C@help", ""},
      {"\x0C@Archive", ""},
      // Names Windows would not keep as files of their own (any system
      // refuses them, so a day splits alike everywhere).
      {"\x0C@NUL", ""},
      {"\x0C@con", ""},
      {"\x0C@AUX.txt", ""},
      {"\x0C@Com1", ""},
      {"\x0C@LPT9.x", ""},
      {"\x0C@lpt\xFD", ""},  // CP437 superscript two: a device digit too
      {"\x0C@A1xDot.", ""},
      {"\x0C@A1xDot..", ""},
      {"\x0C@A1x?Tam", ""},
      {"\x0C@A1x*Tam", ""},
      {"\x0C@A1x<Tam>", ""},
      {"\x0C@A1x|Tam", ""},
      {"\x0C@A1x\"Tam", ""},
      // Names that only look like them stay names.
      {"\x0C@CONSOLE", "CONSOLE"},
      {"\x0C@COM10", "COM10"},
      {"\x0C@NULx.y", "NULx.y"},
      {"\x0C@A1xDot.1", "A1xDot.1"},
      {"\x0C@A1x.Tam", "A1x.Tam"},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const auto& c : cases) EXPECT_EQ(MarkerName(c.line), c.name) << c.line;
}

TEST(TwinName, ThirdCharacterBecomesTilde) {
  // The character at index 2 gives way to the tilde, so names that differ only there share one
  // twin: E1xTam05 and E1pTam05 both lead to E1~Tam05. The split has to allow for that.
  EXPECT_EQ(TwinName("E1xTam05"), "E1~Tam05");
  EXPECT_EQ(TwinName("A1pTam"), "A1~Tam");
}

TEST_F(SplitTest, CutsAtMarkerLinesIntoReportAndTwinFiles) {
  // After the marker, the lines each fail one condition for a new report: a space follows the at
  // sign, there is no at sign, or there is no form feed or STX. They must all land in the B
  // report, the closing empty line included.
  const std::vector<std::string> b = {
      Marker("B1xTam01"), "b line", "\x0C@ not a name", "\x0C no at sign", "x@A1xTam09 without a form feed", ""};
  // STX opens a marker line just as a form feed does.
  const std::vector<std::string> e = {"\x02@E1xTam01", "e line"};
  const std::vector<std::string> a = {
      "\x0C@A1xTam01\x0C"
      "rest",
      "a line"};
  std::vector<std::string> text = {"before the first report"};
  for (const auto* part : {&b, &e, &a}) text.insert(text.end(), part->begin(), part->end());
  WriteText(text);
  // The split must start the registry afresh, so this entry may not be in it afterwards.
  store.registry = {"left over"};

  SplitReportText(folder, store);

  EXPECT_EQ(store.registry, (std::vector<std::string>{"B1xTam01", "E1xTam01", "A1xTam01"}));
  EXPECT_EQ(store.schedule, (std::vector<std::string>{"one", "two"}));
  // Report and twin hold the same bytes, marker line included. The line before the first marker
  // belongs to no report and goes into no report file.
  EXPECT_EQ(ReadAll(folder / "B1xTam01"), CrLf(b));
  EXPECT_EQ(ReadAll(folder / "B1~Tam01"), CrLf(b));
  EXPECT_EQ(ReadAll(folder / "E1xTam01"), CrLf(e));
  EXPECT_EQ(ReadAll(folder / "E1~Tam01"), CrLf(e));
  EXPECT_EQ(ReadAll(folder / "A1xTam01"), CrLf(a));
  EXPECT_EQ(ReadAll(folder / "A1~Tam01"), CrLf(a));
  // The split only reads the text. It stays whole on disk until a join replaces it.
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));

  // The re-join writes the reports only: the text before the first is gone.
  JoinReportText(folder, store);
  text.erase(text.begin());
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
}

// An empty list gives an empty table and no error. A line is cut to 63 characters, so 70 become
// 63, and an empty line keeps its place, so that the entries after it keep their positions.
TEST_F(SplitTest, ScheduleTable) {
  WriteAll(folder / "DuzaDump.LST", "");
  ReadScheduleTable(folder, store);
  EXPECT_TRUE(store.schedule.empty());

  const std::string line70(70, 'S');
  WriteAll(folder / "DuzaDump.LST", CrLf({line70, "", "short"}));
  ReadScheduleTable(folder, store);
  EXPECT_EQ(store.schedule, (std::vector<std::string>{line70.substr(0, 63), "", "short"}));
}

// The missing list is reported with its full path. The old registry is cleared even so, and no
// report file is in the folder afterwards.
TEST_F(SplitTest, WithoutTheScheduleListNothingIsWritten) {
  fs::remove(folder / "DuzaDump.LST");
  WriteText({Marker("A1xTam01"), "a"});
  store.registry = {"A1xTam00"};
  try {
    SplitReportText(folder, store);
    // FAIL() returns from the test at once, so the checks below the catch run only when an error
    // was thrown.
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found: \"" + (folder / "DuzaDump.LST").string() + "\"");
  }
  EXPECT_TRUE(store.registry.empty());
  EXPECT_EQ(Files(), (Names{"Pacemark.TXT"}));
}

// SplitReportFile takes the source path and the registry from its caller and needs no schedule
// list. The source may lie outside the folder that receives the reports, and old registry entries
// are replaced here too.
TEST_F(SplitTest, AnyTextSplitsIntoTheFolderWithoutTheScheduleList) {
  fs::remove(folder / "DuzaDump.LST");
  WriteAll(root / "day.txt", CrLf({Marker("B1xTam01"), "b"}));
  std::vector<std::string> registry = {"old"};
  SplitReportFile(root / "day.txt", folder, registry);
  EXPECT_EQ(registry, (std::vector<std::string>{"B1xTam01"}));
  EXPECT_EQ(ReadAll(folder / "B1~Tam01"), CrLf({Marker("B1xTam01"), "b"}));

  // A text in the folder under the name of a report or of its twin is not
  // overwritten: that marker line stays an ordinary line.
  const std::string text = CrLf({Marker("A1xTam01"), "a", Marker("B1xTam02"), "b"});
  // The source is in turn the report file and, in another case, the twin that its own first marker
  // asks for. Writing either would destroy the text being split. The refused marker stands before
  // any report, so it and the "a" go nowhere and only B1xTam02 is registered.
  for (const char* file : {"A1xTam01", "a1~tam01"}) {
    WriteAll(folder / file, text);
    SplitReportFile(folder / file, folder, registry);
    EXPECT_EQ(ReadAll(folder / file), text) << file;
    EXPECT_EQ(registry, (std::vector<std::string>{"B1xTam02"})) << file;
    fs::remove(folder / file);
  }
}

// Only the first marker starts a report. Each later name is a path, a reserved file or folder, one
// with the twin's tilde, or too short, so A1xTam01 receives the whole text and the join gives it
// back unchanged.
TEST_F(SplitTest, UnsafeNamesAreOrdinaryLinesAndNothingIsWrittenOutside) {
  const std::vector<std::string> text = {Marker("A1xTam01"),
                                         "a1",
                                         "\x0C@../../x rest",
                                         "a2",
                                         "\x0C@Pacemark.TXT",
                                         "a3",
                                         "\x0C@..\\..\\y",
                                         "\x0C@Exec",
                                         "\x0C@DuzaDump.Lst",
                                         "\x0C@A1~Tam02",
                                         "\x0C@Ab",
                                         "\x0C@C:\\x",
                                         "a4"};
  WriteText(text);
  // Taken just before the split, so that any later difference comes from the split or the join.
  const Names outside = Outside();

  SplitReportText(folder, store);

  EXPECT_EQ(store.registry, (std::vector<std::string>{"A1xTam01"}));
  EXPECT_EQ(ReadAll(folder / "A1xTam01"), CrLf(text));
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  // The marker "DuzaDump.Lst" differs from this file by case only. Taken as a report, it could
  // have overwritten the schedule list.
  EXPECT_EQ(ReadAll(folder / "DuzaDump.LST"), CrLf({"one", "two"}));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT", "A1xTam01", "A1~Tam01"}));
  EXPECT_EQ(Outside(), outside);

  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
  EXPECT_EQ(Outside(), outside);
}

// Under Windows these names would open devices (the body of "NUL" lost, a
// read of "AUX" never ending, "CON" failing the split) or fold into one file
// ("A1xDot." and "A1xDot.." are both "A1xDot"): everywhere they stay lines of
// the report before them, and the join gives the text back whole.
TEST_F(SplitTest, DeviceNamesAndTrailingDotsStartNoReport) {
  const std::vector<std::string> text = {
      Marker("A1xTam01"), "a",   Marker("NUL"),      "nul",  Marker("AUX.txt"),  "aux",
      Marker("COM1"),     "com", Marker("con"),      "con",  Marker("LPT1.x"),   "lpt",
      Marker("A1xDot."),  "dot", Marker("A1xDot.."), "dots", Marker("B1xTam02"), "b"};
  WriteText(text);

  SplitReportText(folder, store);

  EXPECT_EQ(store.registry, (std::vector<std::string>{"A1xTam01", "B1xTam02"}));
  // The last two of the 18 lines belong to B1xTam02. The other 16, refused markers and their
  // bodies alike, make up A1xTam01.
  const std::vector<std::string> a(text.begin(), text.end() - 2);
  EXPECT_EQ(ReadAll(folder / "A1xTam01"), CrLf(a));
  EXPECT_EQ(ReadAll(folder / "A1~Tam01"), CrLf(a));
  EXPECT_EQ(ReadAll(folder / "B1xTam02"), CrLf({Marker("B1xTam02"), "b"}));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT", "A1xTam01", "A1~Tam01", "B1xTam02", "B1~Tam02"}));

  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
}

TEST_F(SplitTest, ARepeatedNameAppendsToTheFirstReportsFiles) {
  // The text after the name tells the markers apart in the files without changing the name they
  // give.
  const std::string m1 = Marker("A1xTam01", " first"), m2 = Marker("B1xTam01"),
                    m3 = Marker("a1XTAM01", " again, other case"), m4 = Marker("A1xTam01", " and again"),
                    m5 = Marker("B1xTam01", " B again");
  WriteText({m1, "a", m2, "b", m3, "c", m4, "d", m5, "e"});

  SplitReportText(folder, store);

  // One entry for each report, spelled as it was first met.
  EXPECT_EQ(store.registry, (std::vector<std::string>{"A1xTam01", "B1xTam01"}));
  const std::string a = CrLf({m1, "a", m3, "c", m4, "d"}), b = CrLf({m2, "b", m5, "e"});
  EXPECT_EQ(ReadAll(folder / "A1xTam01"), a);
  EXPECT_EQ(ReadAll(folder / "A1~Tam01"), a);
  EXPECT_EQ(ReadAll(folder / "B1xTam01"), b);
  EXPECT_EQ(ReadAll(folder / "B1~Tam01"), b);
  // Two reports with a twin each, plus the text and the schedule list.
  EXPECT_EQ(Files().size(), 6u);

  JoinReportText(folder, store);
  // The join goes by the registry, not by the first order of the lines: the bodies a b c d e come
  // back as a c d b e.
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), a + b);
}

// All three E names lead to the twin E1~Tam05 when case is ignored. Were E1pTam05 a report of its
// own, two reports would write to that one file, and the join, which reads E reports from their
// twins, could not tell them apart. So its lines go on in E1xTam05.
TEST_F(SplitTest, ANameSharingAnotherReportsTwinStaysInThatReport) {
  const std::string e1 = Marker("E1xTam05"), e2 = Marker("E1pTam05"), e3 = Marker("E1PTAM05"), a = Marker("A1xTam05");
  WriteText({e1, "first", e2, "second", e3, "third", a, "a"});

  SplitReportText(folder, store);

  EXPECT_EQ(store.registry, (std::vector<std::string>{"E1xTam05", "A1xTam05"}));
  const std::string e = CrLf({e1, "first", e2, "second", e3, "third"});
  EXPECT_EQ(ReadAll(folder / "E1~Tam05"), e);
  EXPECT_EQ(ReadAll(folder / "E1xTam05"), e);
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT", "E1xTam05", "E1~Tam05", "A1xTam05", "A1~Tam05"}));

  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), e + CrLf({a, "a"}));
}

// The name is cut to 15 characters, from A1xTam0123456789XYZ to A1xTam012345678, for the registry
// and the files alike. The marker line itself is stored uncut, so the join loses nothing.
TEST_F(SplitTest, LongNamesAreCutBeforeTheyNameFiles) {
  WriteText({Marker("A1xTam0123456789XYZ"), "a"});
  SplitReportText(folder, store);
  EXPECT_EQ(store.registry, (std::vector<std::string>{"A1xTam012345678"}));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT", "A1xTam012345678", "A1~Tam012345678"}));
  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf({Marker("A1xTam0123456789XYZ"), "a"}));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
}

// The registry keeps the bytes as they stand in the text, and only the path is converted.
// ReportPath must convert in the same way as the split, or a later lookup by registry name would
// miss the file.
TEST_F(SplitTest, Cp437NamesBecomeUtf8FileNames) {
  WriteText({Marker("B1xTam\x82\xC9"), "b"});  // CP437 "é" and "╔"
  SplitReportText(folder, store);
  EXPECT_EQ(store.registry, (std::vector<std::string>{"B1xTam\x82\xC9"}));
  // (UTF-8 names as paths: a plain narrow literal would be read in the ANSI
  // code page on Windows.)
  EXPECT_TRUE(fs::is_regular_file(folder / fs::path(u8"B1xTam\u00E9\u2554")));
  EXPECT_TRUE(fs::is_regular_file(folder / fs::path(u8"B1~Tam\u00E9\u2554")));
  EXPECT_EQ(ReportPath(folder, "B1xTam\x82\xC9"), folder / fs::path(u8"B1xTam\u00E9\u2554"));
}

// Files already there in another case are used as they are, instead of new ones being made beside
// them where the file system tells case apart. The stale a1xtam01 is overwritten and keeps its
// name. No twin existed, so A1~Tam01 takes the spelling of the marker.
TEST_F(SplitTest, NamesAreMatchedIgnoringCase) {
  fs::rename(folder / "DuzaDump.LST", folder / "duzadump.lst");
  WriteAll(folder / "pacemark.txt", CrLf({Marker("A1xTam01"), "a"}));
  WriteAll(folder / "a1xtam01", "stale");

  SplitReportText(folder, store);
  EXPECT_EQ(store.registry, (std::vector<std::string>{"A1xTam01"}));
  EXPECT_EQ(Files(), (Names{"duzadump.lst", "pacemark.txt", "a1xtam01", "A1~Tam01"}));
  EXPECT_EQ(ReadAll(folder / "a1xtam01"), CrLf({Marker("A1xTam01"), "a"}));
  // ReportPath answers with the spelling found on disk, not the one it was asked for.
  EXPECT_EQ(ReportPath(folder, "A1xTam01"), folder / "a1xtam01");

  JoinReportText(folder, store);
  EXPECT_EQ(Files(), (Names{"duzadump.lst", "pacemark.txt"}));
  EXPECT_EQ(ReadAll(folder / "pacemark.txt"), CrLf({Marker("A1xTam01"), "a"}));
}

TEST_F(SplitTest, JoinTakesEReportsFromTheirTwins) {
  const std::vector<std::string> e = {Marker("E1xTam01"), "perf 1", "perf 2", "perf 3"};
  WriteText(e);
  SplitReportText(folder, store);
  // Now only the twin has perf 2 and perf 3. A join from the main file would drop them from the
  // text for good.
  WriteAll(folder / "E1xTam01", CrLf({Marker("E1xTam01"), "perf 1"}));  // as the list build shortens it
  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(e));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
}

// A report file gone at close (removed by hand, or by a program beside us):
// the text is not replaced by less, the user is told which reports are
// missing, and nothing is deleted. An E report is missing when its twin is.
TEST_F(SplitTest, JoinWithAReportFileGoneKeepsTheTextAndTheFiles) {
  const std::vector<std::string> text = {Marker("A1xTam01"), "a", Marker("B1xTam01"), "b",
                                         Marker("E1xTam01"), "e", Marker("A2xTam01"), "a2"};
  WriteText(text);
  SplitReportText(folder, store);
  // The twin A1~Tam01 still holds this report in full, yet it does not stand in for the main file:
  // the join counts the report as missing.
  fs::remove(folder / "A1xTam01");
  // Here the main file stays and the twin goes, which is the loss that counts for an E report.
  fs::remove(folder / "E1~Tam01");
  try {
    JoinReportText(folder, store);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(),
                 "These reports are missing from the working folder: A1xTam01, E1xTam01. Pacemark.TXT was "
                 "kept as it was, and so were the report files that remain.");
  }
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT", "A1~Tam01", "B1xTam01", "B1~Tam01", "E1xTam01", "A2xTam01",
                            "A2~Tam01"}));
}

TEST(MissingReportsMessage, NamesTwentyAndCountsTheRest) {
  std::vector<std::string> names;
  // The numbers 0 to 22 make 23 names: A0xTam to A19xTam are listed, and the other 23 - 20 = 3 are
  // only counted.
  for (int i = 0; i < 23; ++i) names.push_back("A" + std::to_string(i) + "xTam");
  const std::string m = MissingReportsMessage(names);
  EXPECT_NE(m.find(": A0xTam, A1xTam, "), std::string::npos) << m;
  EXPECT_NE(m.find("A19xTam and 3 more. "), std::string::npos) << m;
  EXPECT_EQ(m.find("A20xTam"), std::string::npos) << m;
}

TEST_F(SplitTest, JoinNormalisesLineEnds) {
  // LF and CR LF both end a line. A CR alone is dropped without ending one, so "lone\rCR" becomes
  // "loneCR", and the last line gains the end it lacked.
  WriteAll(folder / "Pacemark.TXT", "\x0C@B1xTam01\nlf only\nlone\rCR\r\nlast without end");
  SplitReportText(folder, store);
  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf({"\x0C@B1xTam01", "lf only", "loneCR", "last without end"}));
}

// Neither line starts a report, so both count as text before the first report and are lost in the
// join, which still rewrites the text, to zero bytes.
TEST_F(SplitTest, ATextWithoutMarkersJoinsToAnEmptyText) {
  WriteText({"no reports", "\x0C@ here"});
  SplitReportText(folder, store);
  EXPECT_TRUE(store.registry.empty());
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), "");
}

// Without a split there is nothing to join; after one, the report files are
// the only copy of a text deleted in the meantime, and the join makes it again.
TEST_F(SplitTest, AReportTextDeletedWhileTheReportsAreOutIsMadeAgain) {
  // The join accepts a temporary store, so it does not change the caller's. With nothing split it
  // must not create an empty Pacemark.TXT.
  JoinReportText(folder, ReportStore{});
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST"}));
  WriteText({Marker("A1xTam01"), "a"});
  SplitReportText(folder, store);
  fs::remove(folder / "Pacemark.TXT");
  JoinReportText(folder, store);
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), Marker("A1xTam01") + "\r\na\r\n");
}

#ifndef _WIN32
TEST_F(SplitTest, AFullDiskDuringTheJoinLeavesEverythingAsItWas) {
  std::vector<std::string> text;
  // Each report takes about 1400 bytes, well below the limit set later, so only the joined text of
  // all five can run into it.
  for (int r = 0; r < 5; ++r) {
    text.push_back(Marker("B" + std::to_string(r) + "xTam01"));
    for (int i = 0; i < 20; ++i) text.push_back("line " + std::to_string(i) + std::string(60, '.'));
  }
  WriteText(text);
  SplitReportText(folder, store);
  const Names before = Files();
  {
    // The braces around this end the limit before the checks and the second join.
    FileSizeLimit limit(4000);  // the joined text needs over 7000 bytes
    try {
      JoinReportText(folder, store);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      // The message has to name the text that the user knows, not a temporary file.
      EXPECT_EQ(std::string(e.what()), "Disk full: \"" + (folder / "Pacemark.TXT").string() + "\"");
    }
  }
  EXPECT_EQ(Files(), before);  // no report file deleted, no temporary file left
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  JoinReportText(folder, store);  // with room again, the join goes through
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
}

TEST(SplitPermissions, AReadOnlyFolderDuringTheJoinLeavesEverythingAsItWas) {
  // Root may write to a folder whatever its mode bits say, so as root the join would succeed and
  // the test would prove nothing.
  test::RunUnprivileged([] {
    // Made inside the lambda, so the folder belongs to the user the lambda runs as. An ordinary
    // user can change the mode of its own folders only.
    test::TempDir dir;
    const fs::path folder = dir.path();
    WriteAll(folder / "DuzaDump.LST", "");
    WriteAll(folder / "Pacemark.TXT", CrLf({Marker("A1xTam01"), "a"}));
    ReportStore store;
    SplitReportText(folder, store);
    const auto listing = [&folder] {
      std::set<std::string> names;
      for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
      return names;
    };
    const auto before = listing();
    // Without write permission on the folder no entry in it can be created, renamed or deleted,
    // while the files stay readable.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_THROW(JoinReportText(folder, store), FileError);
    // Given back before the checks, and also so that the contents can be deleted when dir goes.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf({Marker("A1xTam01"), "a"}));
  });
}

TEST_F(SplitTest, AFullDiskDuringTheSplitLeavesNoHalfSplit) {
  std::vector<std::string> text = {Marker("A1xTam01"), "small"};
  // The A report is small and fits, but the B report needs 100 lines of 62 bytes, 6200 in all,
  // against a limit of 2000. Whatever the split has written of either report by then must go
  // again.
  text.push_back(Marker("B1xTam01"));
  for (int i = 0; i < 100; ++i) text.push_back(std::string(60, 'b'));
  // Written before the limit applies, as the text alone is larger than 2000 bytes.
  WriteText(text);
  {
    FileSizeLimit limit(2000);
    EXPECT_THROW(SplitReportText(folder, store), FileError);
  }
  // Names left in the registry would make a later join look for files that are not there.
  EXPECT_TRUE(store.registry.empty());
  EXPECT_EQ(Files(), (Names{"DuzaDump.LST", "Pacemark.TXT"}));
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
}

#endif

TEST_F(SplitTest, NoCapacityDropsReports) {
  std::vector<std::string> text;
  // Each report is its marker line alone, so 1100 lines make 1100 reports and 2200 files, and the
  // join has to give every line back in order.
  for (int r = 0; r < 1100; ++r) text.push_back(Marker("B1xTam" + std::to_string(r)));
  WriteText(text);
  std::vector<std::string> schedule(600, std::string(40, 's'));
  WriteAll(folder / "DuzaDump.LST", CrLf(schedule));
  SplitReportText(folder, store);
  EXPECT_EQ(store.registry.size(), 1100u);
  EXPECT_EQ(store.registry.back(), "B1xTam1099");
  EXPECT_EQ(store.schedule.size(), 600u);
  JoinReportText(folder, store);
  EXPECT_EQ(ReadAll(folder / "Pacemark.TXT"), CrLf(text));
}

}  // namespace
}  // namespace pm
