// The session drives start-up, the commands and close exactly as the window
// does; these tests run it on a real working folder in a temporary directory.
#include "app/session.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "app/day_prefetch.h"
#include "app/resources.h"
#include "find/text_find.h"
#include "print/pcl_sheets.h"
#include "print/pcl_writer.h"
#include "print/recording_canvas.h"
#include "sample_day.h"
#include "store/data_file.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/report_split.h"
#include "store/settings.h"
#include "store/user_id.h"
#include "support/faulty_file_layer.h"
#include "support/temp_dir.h"
#include "support/writing_gate.h"

namespace pm {
namespace {
namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// Encodes `text` as a data file of whole 4096-byte blocks (padded with
// spaces) with day number `day`.
std::string EncodeDataFile(std::string text, std::uint16_t day) {
  while (text.size() % kDataBlockSize != 0) text.push_back(' ');
  std::string out(kDataBlockSize, '\0');
  std::size_t n = text.size() / kDataBlockSize;
  out[0] = static_cast<char>(n & 0xFF);
  out[1] = static_cast<char>(n >> 8);
  out[2] = static_cast<char>(day & 0xFF);
  out[3] = static_cast<char>(day >> 8);
  for (char c : text) out.push_back(static_cast<char>(TransformByte(static_cast<unsigned char>(c))));
  return out;
}

const std::string kBoxTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
const std::string kBoxBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

// A performance line: 0xB3 at columns 42 and 64.
std::string PerfLine(int n) {
  std::string line(70, ' ');
  line.replace(0, 8, "perf " + std::to_string(n) + "  ");
  line[41] = '\xB3';
  line[63] = '\xB3';
  return line;
}

// A small day: B, E (9 performance lines), A and X reports of Tam (group A)
// and an A report of Del (group D), with an identifier field in the A report.
std::string DayText() {
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line("preamble before any report");
  line("\f@B1xTam01 page 1");
  line("B report of Tam");
  line("\f@E1xTam01");
  line(kBoxTop);
  for (int i = 1; i <= 9; ++i) line(PerfLine(i));
  line(kBoxBottom);
  line("\x02@A1xTam01");
  line(std::string("Tampa A report  ID: \x01xxx  p1"));
  line("\f@X1xTam01");
  line("main track report");
  line("\f@A1xDel01");
  line("Delaware A report");
  return t;
}

class SessionTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return dir_.path() / "QuillrockData" / "Pacemark"; }
  SessionEnv Env() const {
    SessionEnv env;
    env.profile = dir_.path();
    env.program_path = "/opt/pacemark/Exec/pacemark";
    return env;
  }
  // The same with the day read ahead by `prefetch`, as the window starts.
  SessionEnv EnvReadingAhead(DayPrefetch& prefetch) const {
    SessionEnv env = Env();
    env.prefetch = &prefetch;
    return env;
  }
  void LayDataFile(const std::string& text, std::uint16_t day = 1) {
    fs::create_directories(Folder() / "Data");
    WriteAll(Folder() / "Data" / "Pacemark.DAT", EncodeDataFile(text, day));
  }
  int IndexOf(const Session& s, const std::string& name) const {
    for (std::size_t i = 0; i < s.items().size(); ++i)
      if (s.items()[i].name == name) return static_cast<int>(i);
    return -1;
  }
  TempDir dir_;
};

TEST_F(SessionTest, FirstStartOnEmptyProfileWritesDefaultsAndResources) {
  Session s(Env());
  EXPECT_TRUE(s.StartUp().empty());
  EXPECT_EQ(s.Caption(), "/opt/pacemark/Exec/pacemark        Build :  1468363032");
  EXPECT_EQ(s.IdLabel(), "  0000  ");
  EXPECT_EQ(s.race_date(), "Race Date");
  for (const char* sub : {"Exec", "Data", "Help", "Archive"}) EXPECT_TRUE(fs::is_directory(Folder() / sub)) << sub;
  EXPECT_EQ(ReadAll(Folder() / "Exec" / "Pacemark.OPT"), "0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
  EXPECT_EQ(ReadAll(Folder() / "Help" / "A-Report.HLP"), std::string(ResourceBytes('A')));
  EXPECT_EQ(ReadAll(Folder() / "Help" / "X-Report.HLP"), std::string(ResourceBytes('A')));
  EXPECT_EQ(ReadAll(Folder() / "Help" / "E-Report.HLP"), std::string(ResourceBytes('E')));
  EXPECT_EQ(ReadAll(Folder() / "Help" / "B-Report.HLP"), std::string(ResourceBytes('B')));
  EXPECT_EQ(ReadAll(Folder() / "DuzaDump.LST"), std::string(ResourceBytes('Z')));
  EXPECT_TRUE(s.items().empty());
  ASSERT_EQ(s.view_lines().size(), 1u);
  EXPECT_EQ(s.view_lines()[0], kRulerLine);
  EXPECT_EQ(s.print_mode(), 2);
  EXPECT_EQ(s.FontSelectPosition(), 5);
}

TEST_F(SessionTest, StartDecodesSplitsListsAndShowsFirstReport) {
  LayDataFile(DayText(), 1);
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  EXPECT_EQ(s.race_date(), "Thu 29-Nov-1973");
  // B is not among the default types: the E column, then the A reports with
  // the X report beside the Tam one.
  ASSERT_EQ(s.items().size(), 45u);
  EXPECT_EQ(s.items()[0].name, "E1xTam01");
  EXPECT_EQ(s.items()[15].name, "A1xDel01");
  EXPECT_EQ(s.items()[16].name, "A1xTam01");
  EXPECT_EQ(s.items()[31].name, "X1xTam01");
  EXPECT_TRUE(s.items()[0].checked);
  EXPECT_FALSE(s.items()[31].checked);
  EXPECT_FALSE(s.items()[1].checked);
  EXPECT_EQ(s.selected(), 0);
  EXPECT_EQ(s.current_view_file(), Folder() / "E1xTam01");
  ASSERT_GE(s.view_lines().size(), 2u);
  EXPECT_EQ(s.view_lines()[1], kBoxTop);
  // The E report file is trimmed to 7 performance lines; its twin is whole.
  std::string trimmed = ReadAll(Folder() / "E1xTam01");
  EXPECT_NE(trimmed.find("perf 7 "), std::string::npos);
  EXPECT_EQ(trimmed.find("perf 8 "), std::string::npos);
  EXPECT_NE(ReadAll(Folder() / "E1~Tam01").find("perf 9 "), std::string::npos);
  // The identifier was stamped in.
  EXPECT_NE(ReadAll(Folder() / "A1xTam01").find("ID: 0000  p1"), std::string::npos);
}

TEST_F(SessionTest, CloseFoldsEveryReportBackAndWritesSettings) {
  LayDataFile(DayText());
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    s.settings().types = "AXEB";
    EXPECT_TRUE(s.Close().empty());
  }
  std::string text = ReadAll(Folder() / "Pacemark.TXT");
  EXPECT_EQ(text.find("preamble"), std::string::npos);  // only reports are joined back
  EXPECT_NE(text.find("perf 9 "), std::string::npos);   // E report whole, from its twin
  EXPECT_NE(text.find("Delaware A report"), std::string::npos);
  for (const char* name : {"B1xTam01", "B1~Tam01", "E1xTam01", "E1~Tam01", "A1xTam01", "X1xTam01"})
    EXPECT_FALSE(fs::exists(Folder() / name)) << name;
  // The first start wrote the defaults without reading them: no "G" yet.
  EXPECT_EQ(ReadAll(Folder() / "Exec" / "Pacemark.OPT"), "0000\r\nAXEB\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
  // The next start reads them and adds the "G".
  Session again(Env());
  ASSERT_TRUE(again.StartUp().empty());
  EXPECT_EQ(again.settings().groups, "@ABCDEFGHIJKLMNOPQRSTUVWXYZG");
  EXPECT_EQ(again.items()[0].name, "B1xTam01");
}

// A report file gone at close: the user is told which, the report text and
// the files that remain stay for the next start, and the settings are still
// written. The next start has every report again.
TEST_F(SessionTest, CloseWithAReportFileGoneKeepsTheDay) {
  LayDataFile(DayText());
  std::string text_before;
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    text_before = ReadAll(Folder() / "Pacemark.TXT");
    fs::remove(Folder() / "A1xDel01");
    s.settings().types = "AX";
    auto messages = s.Close();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("These reports are missing from the working folder: A1xDel01. ", 0), 0u) << messages[0];
  }
  EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT"), text_before);
  EXPECT_TRUE(fs::exists(Folder() / "A1~Del01"));
  EXPECT_TRUE(fs::exists(Folder() / "B1xTam01"));
  EXPECT_EQ(ReadAll(Folder() / "Exec" / "Pacemark.OPT").substr(0, 10), "0000\r\nAX\r\n");
  fs::remove(Folder() / "Data" / "Pacemark.DAT");  // the day comes from the text kept
  Session again(Env());
  ASSERT_TRUE(again.StartUp().empty());
  EXPECT_GE(IndexOf(again, "A1xDel01"), 0);
  EXPECT_TRUE(again.Close().empty());
  EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("Delaware A report"), std::string::npos);
}

// An odds table's header line and a row with both odds fields at `odds`.
std::string OddsHeader() {
  std::string line(69, ' ');
  return line + "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4  ";
}
std::string OddsRow(const std::string& horse, const std::string& odds) {
  std::string line = "  " + horse;
  line.resize(69, ' ');
  return line + odds + " " + odds + "  ";
}

// A scratch edit, of an E report (whose file is its twin shortened) as of
// an A report, is in the report text after the close, with every
// performance line the shortening hid, and so survives a restart from the
// text alone and a second edit there.
TEST_F(SessionTest, ScratchEditsOfEAndAReportsReachTheReportText) {
  std::string day;
  auto line = [&day](const std::string& l) { day += l + "\r\n"; };
  line("\f@E1xTam01");
  line(kBoxTop);
  for (int i = 1; i <= 9; ++i) line(PerfLine(i));
  line(kBoxBottom);
  for (const char* name : {"E", "A"}) {
    if (*name == 'A') line("\x02@A1xTam01");
    line(OddsHeader());
    line(OddsRow("Alpha", " 1.0"));
    line(OddsRow("Bravo", " 4.0"));
    line(OddsRow("Charlie", " 4.0"));
    line("end of table");
  }
  LayDataFile(day);
  // Marks Bravo scratched in `report` and commits, as OK in the editor does.
  auto scratch = [this](Session& s, const std::string& report, const std::string& horse) {
    s.SelectItem(IndexOf(s, report));
    fs::path file;
    std::string bytes = s.ScratchLoad(file);
    const std::size_t at = bytes.find(horse);
    ASSERT_NE(at, std::string::npos) << report;
    bytes.insert(at, "!");
    s.ScratchCommit(file, bytes);
  };
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    ASSERT_EQ(ReadAll(Folder() / "E1xTam01").find("perf 8"), std::string::npos);  // shortened
    scratch(s, "E1xTam01", "Bravo");
    scratch(s, "A1xTam01", "Bravo");
    EXPECT_TRUE(s.Close().empty());
  }
  // 1/2 + 1/5 + 1/5 less Bravo's 1/5: 0.7, so 1.0 and 4.0 become 0.4 and 2.5.
  const std::string repriced = OddsRow("Alpha", "  .4") + "\r\n" + OddsRow("Charlie", " 2.5") + "\r\n";
  std::string text = ReadAll(Folder() / "Pacemark.TXT");
  EXPECT_EQ(text.find("Bravo"), std::string::npos);
  const std::size_t e_table = text.find(repriced), a_table = text.rfind(repriced);
  EXPECT_NE(e_table, std::string::npos);
  EXPECT_LT(e_table, text.find("\x02@A1xTam01"));
  EXPECT_GT(a_table, text.find("\x02@A1xTam01"));
  for (int i = 1; i <= 9; ++i) EXPECT_NE(text.find(PerfLine(i)), std::string::npos) << i;

  // The day from its text alone: the edits are there, and a second scratch
  // on the E report adds to the first.
  fs::remove(Folder() / "Data" / "Pacemark.DAT");
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_NE(ReadAll(Folder() / "E1~Tam01").find(repriced), std::string::npos);
    EXPECT_NE(ReadAll(Folder() / "A1xTam01").find(repriced), std::string::npos);
    scratch(s, "E1xTam01", "Charlie");
    EXPECT_TRUE(s.Close().empty());
  }
  text = ReadAll(Folder() / "Pacemark.TXT");
  EXPECT_EQ(text.find("Charlie"), text.rfind("Charlie"));  // gone from the E report only
  EXPECT_EQ(text.find("Bravo"), std::string::npos);
  for (int i = 1; i <= 9; ++i) EXPECT_NE(text.find(PerfLine(i)), std::string::npos) << i;
  // A new limit shortens the E report again from its twin: the edit stays.
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  OptionsView v = s.OptionsOpen();
  v.limit = 8;
  s.OptionsApply(v, 7);
  const std::string e_file = ReadAll(Folder() / "E1xTam01");
  EXPECT_NE(e_file.find(PerfLine(8)), std::string::npos);
  EXPECT_EQ(e_file.find("Charlie"), std::string::npos);
  EXPECT_EQ(e_file.find("Bravo"), std::string::npos);
}

// A folder of the user's under a report's or a twin's name stops the split
// with the file error; the clean-up after it removes what the split made,
// and nothing else of those names.
TEST_F(SessionTest, AFailedSplitRemovesOnlyTheFilesItMade) {
  for (const char* name : {"A1xTam01", "A1~Tam01"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    fs::create_directories(Folder() / name);
    WriteAll(Folder() / name / "notes", "mine");
    Session s(Env());
    const auto messages = s.StartUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Cannot create file \"" + (Folder() / name).string() + "\". ", 0), 0u) << messages[0];
    EXPECT_EQ(ReadAll(Folder() / name / "notes"), "mine");
    for (const char* made : {"B1xTam01", "B1~Tam01", "E1xTam01", "E1~Tam01", "A1xTam01", "A1~Tam01"})
      if (std::string(made) != name) {
        EXPECT_FALSE(fs::exists(Folder() / made)) << made;
      }
    EXPECT_TRUE(s.Close().empty());
  }
  // An empty folder, as `mkdir` leaves it, is kept too.
  fs::remove_all(dir_.path() / "QuillrockData");
  LayDataFile(DayText());
  fs::create_directories(Folder() / "A1xTam01");
  Session s(Env());
  EXPECT_EQ(s.StartUp().size(), 1u);
  EXPECT_TRUE(fs::is_directory(Folder() / "A1xTam01"));
  EXPECT_FALSE(fs::exists(Folder() / "A1~Tam01"));
}

// Report files the close refused to fold back, because one was changed,
// are never written over by the next start, with the data file or from the
// text alone: the changed ones go to a folder of their own, named with
// them in the message, and the day is cut again from the text.
TEST_F(SessionTest, ReportFilesAClosedKeptAreKeptByTheNextStart) {
  for (const bool with_data_file : {true, false}) {
    SCOPED_TRACE(with_data_file ? "data file" : "text only");
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    std::string text;
    {
      Session s(Env());
      ASSERT_TRUE(s.StartUp().empty());
      text = ReadAll(Folder() / "Pacemark.TXT");
      WriteAll(Folder() / "A1xDel01", "\f@A1xDel01\r\nDelaware A, changed by hand\r\n");
      WriteAll(Folder() / "E1~Tam01", "\f@E1xTam01\r\nthe twin, changed by hand\r\n");
      const auto messages = s.Close();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].rfind("These report files were changed since the split: ", 0), 0u) << messages[0];
    }
    if (!with_data_file) fs::remove(Folder() / "Data" / "Pacemark.DAT");
    const fs::path kept = Folder() / "Kept reports 1";
    Session s(Env());
    const auto messages = s.StartUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "These report files, left by the last run, differ from Pacemark.TXT and were moved to " +
                               kept.string() + " so that the new split does not write over them: A1xDel01, E1~Tam01.");
    EXPECT_EQ(ReadAll(kept / "A1xDel01"), "\f@A1xDel01\r\nDelaware A, changed by hand\r\n");
    EXPECT_EQ(ReadAll(kept / "E1~Tam01"), "\f@E1xTam01\r\nthe twin, changed by hand\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 2);
    // The day as the text has it, whole.
    EXPECT_NE(ReadAll(Folder() / "A1xDel01").find("Delaware A report"), std::string::npos);
    EXPECT_NE(ReadAll(Folder() / "E1~Tam01").find("perf 9"), std::string::npos);
    EXPECT_TRUE(s.Close().empty());
    EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT").find("changed by hand"), std::string::npos);
    // A second such start takes a folder of its own.
    Session again(Env());
    ASSERT_TRUE(again.StartUp().empty());
    WriteAll(Folder() / "X1xTam01", "\f@X1xTam01\r\nmine\r\n");
    EXPECT_EQ(again.Close().size(), 1u);
    Session third(Env());
    const auto third_messages = third.StartUp();
    ASSERT_EQ(third_messages.size(), 1u);
    EXPECT_NE(third_messages[0].find("Kept reports 2 so that"), std::string::npos) << third_messages[0];
    EXPECT_EQ(ReadAll(Folder() / "Kept reports 2" / "X1xTam01"), "\f@X1xTam01\r\nmine\r\n");
  }
}

// What a killed run left, beside the files it was replacing, goes at the
// next start; anything not of our own naming stays.
TEST_F(SessionTest, StartUpRemovesTheTemporaryFilesOfAKilledRun) {
  LayDataFile(DayText());
  fs::create_directories(Folder() / "Exec");
  fs::create_directories(Folder() / "Archive");
  fs::create_directories(Folder() / "Help");
  const std::vector<fs::path> ours = {Folder() / "Help" / "A-Report.HLP.0a1b2c~",
                                      Folder() / "Pacemark.TXT.1f2e3d~",
                                      Folder() / ".A1xTam01.reprice~",
                                      Folder() / "Pacemark.TMP",
                                      Folder() / "Pacemark.PRN",
                                      Folder() / "Exec" / "Pacemark.OPT.abcdef~"};
  // The archives are never looked at, whatever their names.
  const std::vector<fs::path> theirs = {Folder() / "notes.txt~", Folder() / "Archive" / "monday",
                                        Folder() / "Archive" / "Pacemark.PRN", Folder() / "Archive" / "monday.000000~",
                                        Folder() / "Data" / "Pacemark.DAT.123456~"};
  for (const auto& p : ours) WriteAll(p, "left by a kill");
  for (const auto& p : theirs) WriteAll(p, "the user's");
  for (int start = 0; start < 2; ++start) {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    for (const auto& p : ours) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(s.Close().empty());
    for (const auto& p : theirs) EXPECT_EQ(ReadAll(p), "the user's") << p;
  }
  // Nor can an archive take such a name.
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  EXPECT_THROW(s.ArchiveSave("pacemark.prn"), FileError);
}

TEST_F(SessionTest, FailingStepEndsStartUpAndIsReported) {
  // A folder where the settings file belongs: the defaults cannot be written.
  LayDataFile(DayText());
  fs::create_directories(Folder() / "Exec" / "Pacemark.OPT");
  Session s(Env());
  auto messages = s.StartUp();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Pacemark.OPT"), std::string::npos) << messages[0];
  EXPECT_FALSE(s.startup_complete());
  EXPECT_FALSE(fs::exists(Folder() / "DuzaDump.LST"));  // later steps did not run
  EXPECT_TRUE(s.items().empty());
}

// A help text or the schedule list that cannot be written is told once and
// skipped: the day is listed, shown and printable without it.
TEST_F(SessionTest, UnwritableHelpOrScheduleFilesAreReportedOnceAndTheDayLoads) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::string message;  // the one message, "" for none
  };
  const fs::path folder = Folder();
  const Case cases[] = {
      {"Help is a file", [](const fs::path& f) { WriteAll(f / "Help", "not a folder"); },
       "Cannot create file \"" + (folder / "Help" / "A-Report.HLP").string() + "\". Not a directory"},
      {"a help text is a folder", [](const fs::path& f) { fs::create_directories(f / "Help" / "E-Report.HLP"); },
       "Cannot create file \"" + (folder / "Help" / "E-Report.HLP").string() + "\". File access denied"},
      {"the schedule list is a folder", [](const fs::path& f) { fs::create_directories(f / "DuzaDump.LST"); },
       "Cannot create file \"" + (folder / "DuzaDump.LST").string() + "\". File access denied"},
#ifndef _WIN32
      {"a help text is a pipe",
       [](const fs::path& f) {
         fs::create_directories(f / "Help");
         ASSERT_EQ(::mkfifo((f / "Help" / "B-Report.HLP").c_str(), 0644), 0);
       },
       "Cannot create file \"" + (folder / "Help" / "B-Report.HLP").string() + "\". Not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    c.plant(folder);
    Session s(Env());
    const auto messages = s.StartUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_TRUE(s.startup_complete());
    EXPECT_GE(IndexOf(s, "A1xDel01"), 0);
    EXPECT_EQ(s.current_view_file().filename(), "E1xTam01");
    EXPECT_EQ(s.CheckedReportCount(), 3);
    EXPECT_TRUE(s.Close().empty());
    EXPECT_NE(ReadAll(folder / "Pacemark.TXT").find("Delaware A report"), std::string::npos);
  }
}

TEST_F(SessionTest, ASettingsFileTheStartUpCouldNotReadIsNotOverwrittenAtClose) {
  // A settings file every read of which fails with an I/O error.
  const fs::path opt = Folder() / "Exec" / "Pacemark.OPT";
  fs::create_directories(opt.parent_path());
  fs::create_symlink("/proc/self/mem", opt);
  Session s(Env());
  auto messages = s.StartUp();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("I/O error"), std::string::npos) << messages[0];
  EXPECT_FALSE(s.startup_complete());
  // The defaults in memory never came from the file: the close keeps it.
  EXPECT_TRUE(s.Close().empty());
  EXPECT_TRUE(fs::is_symlink(opt));
}

// The identifier is entered once, kept in its own file (the settings keep
// their four lines), shown at once and stamped from the next start on.
TEST_F(SessionTest, UserIdentifierIsKeptBesideTheSettingsAndStampedAtTheNextStart) {
  LayDataFile(DayText(), 1);
  const fs::path id_file = Folder() / "Exec" / "Pacemark.UID";
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_EQ(s.IdLabel(), "  0000  ");
    EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("ID: 0000  p1"), std::string::npos);
    struct Case {
      std::string id;
      bool ok;
    } cases[] = {
        {"!~09", true},
        {"abc", false},
        {"abcde", false},
        {"ab c", false},
        {"ab\x7F"
         "c",
         false},
        {"ab\xC9"
         "c",
         false},
        {"", false},
        {"Q7#z", true},
    };
    for (const auto& c : cases) {
      const bool before = fs::exists(id_file);
      const std::string had = before ? ReadAll(id_file) : "";
      EXPECT_EQ(s.SetUserId(c.id), c.ok) << c.id;
      if (c.ok) {
        EXPECT_EQ(ReadAll(id_file), c.id + "\r\n");
        EXPECT_EQ(s.IdLabel(), "  " + c.id + "  ");
      } else {
        EXPECT_EQ(fs::exists(id_file) ? ReadAll(id_file) : "", had) << c.id;
      }
    }
    // This day's text keeps the identifier it was decoded with.
    EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("ID: 0000  p1"), std::string::npos);
    EXPECT_TRUE(s.Close().empty());
  }
  EXPECT_EQ(ReadAll(Folder() / "Exec" / "Pacemark.OPT"), "0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_EQ(s.IdLabel(), "  Q7#z  ");
    EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("ID: Q7#z  p1"), std::string::npos);
  }
  // A damaged file counts as not set.
  WriteAll(id_file, "Q7 z\r\n");
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  EXPECT_EQ(s.IdLabel(), "  0000  ");
}

// The launcher made at start starts Exec/pacemark when the working folder
// has it (a build linked there), else the running program (an installed
// package, whose program lives in /usr/bin).
TEST_F(SessionTest, StartUpLauncherStartsTheProgramThatIsThere) {
  struct Recorder : DesktopShortcut {
    void Make(const fs::path& target, const std::string& title) noexcept override {
      targets.push_back(target);
      titles.push_back(title);
    }
    std::vector<fs::path> targets;
    std::vector<std::string> titles;
  } shortcut;
  SessionEnv env = Env();
  env.program_path = "/usr/bin/pacemark";
  env.services.shortcut = &shortcut;
  {
    Session s(env);
    ASSERT_TRUE(s.StartUp().empty());
  }
  WriteAll(Folder() / "Exec" / "pacemark", "#!/bin/sh\n");
  {
    Session s(env);
    ASSERT_TRUE(s.StartUp().empty());
  }
  ASSERT_EQ(shortcut.targets.size(), 2u);
  EXPECT_EQ(shortcut.targets[0], fs::path("/usr/bin/pacemark"));
  EXPECT_EQ(shortcut.targets[1], Folder() / "Exec" / "pacemark");
  EXPECT_EQ(shortcut.titles[0], "Quillrock PACEMARK");
}

TEST_F(SessionTest, ShortDataFileIsDecodedAsFarAsItGoesAndTheUserIsTold) {
  std::string dat = EncodeDataFile(DayText(), 7);
  dat[0] = 5;  // the header claims more blocks than the file holds
  fs::create_directories(Folder() / "Data");
  WriteAll(Folder() / "Data" / "Pacemark.DAT", dat);
  Session s(Env());
  auto messages = s.StartUp();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("5 blocks expected, 1 found"), std::string::npos) << messages[0];
  EXPECT_TRUE(s.startup_complete());
  EXPECT_EQ(fs::file_size(Folder() / "Pacemark.TXT"), kDataBlockSize);
  EXPECT_FALSE(s.items().empty());  // the start-up went on
}

TEST_F(SessionTest, BackspaceAlternatesBetweenTwoReports) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  int e = IndexOf(s, "E1xTam01"), a = IndexOf(s, "A1xDel01");
  s.SelectItem(e);
  s.Backspace();  // only remembers
  EXPECT_EQ(s.selected(), e);
  s.SelectItem(a);
  s.Backspace();
  EXPECT_EQ(s.selected(), e);
  EXPECT_EQ(s.current_view_file(), Folder() / "E1xTam01");
  s.Backspace();
  EXPECT_EQ(s.selected(), a);
  EXPECT_EQ(s.current_view_file(), Folder() / "A1xDel01");
}

TEST_F(SessionTest, CheckAllClearAllAndEmptyItems) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.SetChecked(1, true);  // an empty item checked by hand
  s.CheckAll();
  EXPECT_FALSE(s.items()[1].checked);
  EXPECT_TRUE(s.items()[IndexOf(s, "X1xTam01")].checked);
  s.ClearAll();
  for (const auto& item : s.items()) EXPECT_FALSE(item.checked);
  // Selecting an empty item leaves the view as it was.
  auto before = s.current_view_file();
  s.SelectItem(1);
  EXPECT_EQ(s.current_view_file(), before);
}

TEST_F(SessionTest, OptionsOkKeepsMarksAndSelectionAndRetrimsOnlyOnNewLimit) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  int a = IndexOf(s, "A1xDel01");
  s.SetChecked(a, false);
  s.SelectItem(IndexOf(s, "E1xTam01"));
  OptionsView v = s.OptionsOpen();
  EXPECT_TRUE(v.types[0] && v.types[1] && v.types[2] && !v.types[3]);
  EXPECT_EQ(v.track_checked.size(), 25u);
  v.types[3] = true;  // add the B type (already listed: B is not in "AXE")
  v.limit = 3;
  s.OptionsApply(v, 7);
  EXPECT_EQ(s.settings().types, "AXEB");
  EXPECT_EQ(s.settings().groups, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_FALSE(s.items()[IndexOf(s, "A1xDel01")].checked);
  EXPECT_EQ(s.items()[s.selected()].name, "E1xTam01");
  std::string trimmed = ReadAll(Folder() / "E1xTam01");
  EXPECT_NE(trimmed.find("perf 3 "), std::string::npos);
  EXPECT_EQ(trimmed.find("perf 4 "), std::string::npos);
  // Clearing every track lists nothing.
  v.track_checked.assign(25, false);
  s.OptionsApply(v, 3);
  EXPECT_EQ(s.settings().groups, "");
  for (const auto& item : s.items()) EXPECT_TRUE(item.name.empty());
}

TEST_F(SessionTest, ArchiveRoundTrip) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.ClearAll();
  s.SetChecked(IndexOf(s, "A1xDel01"), true);
  s.SetChecked(IndexOf(s, "E1xTam01"), true);
  s.ArchiveSave("day1.arc");
  std::string archive = ReadAll(Folder() / "Archive" / "day1.arc");
  EXPECT_EQ(archive.find("\f@E1xTam01"), 0u);  // list order: the E column first
  EXPECT_NE(archive.find("Delaware A report"), std::string::npos);
  EXPECT_EQ(archive.find("perf 8 "), std::string::npos);  // the listed (trimmed) E report
  EXPECT_EQ(archive.find("A1xTam01"), std::string::npos);

  // A name outside the rule never becomes a path.
  EXPECT_THROW(s.ArchiveSave("../../x"), FileError);
  EXPECT_THROW(s.ArchiveLoad("../Pacemark.TXT"), FileError);
  EXPECT_FALSE(fs::exists(dir_.path() / "QuillrockData" / "x"));

  s.ArchiveLoad("no-such");  // silently nothing
  EXPECT_TRUE(fs::exists(Folder() / "A1xTam01"));

  s.ArchiveLoad("day1.arc");
  EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT"), archive);
  EXPECT_FALSE(fs::exists(Folder() / "A1xTam01"));  // the old reports were folded back and removed
  EXPECT_EQ(IndexOf(s, "A1xTam01"), -1);
  EXPECT_GE(IndexOf(s, "A1xDel01"), 0);
  EXPECT_GE(IndexOf(s, "E1xTam01"), 0);
  EXPECT_EQ(s.current_view_file(), Folder() / s.items()[0].name);
}

// A load first folds the day back; with a report file gone that would lose
// it, so the load stops there and the day stays as it is.
TEST_F(SessionTest, ArchiveLoadStopsWhenTheDayCannotBeFoldedBack) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.ArchiveSave("day1.arc");
  const std::string text = ReadAll(Folder() / "Pacemark.TXT");
  fs::remove(Folder() / "B1xTam01");
  try {
    s.ArchiveLoad("day1.arc");
    FAIL() << "loaded";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing from the working folder: B1xTam01."), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT"), text);
  EXPECT_TRUE(fs::exists(Folder() / "A1xTam01"));
  EXPECT_GE(IndexOf(s, "A1xTam01"), 0);
}

// A report file changed from outside while the reports are out (cut short,
// emptied, its first line gone) is not folded back: the close says which,
// and the report text and every report file stay as they are.
TEST_F(SessionTest, TheCloseRefusesReportFilesChangedSinceTheSplit) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(const fs::path&)> change;
    std::string fault;
  };
  const Case cases[] = {
      {"emptied", "A1xTam01", [](const fs::path& p) { fs::resize_file(p, 0); }, "A1xTam01 (shorter than written)"},
      {"cut short", "B1xTam01", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 3); },
       "B1xTam01 (shorter than written)"},
      // The E report is joined from its twin.
      {"E twin emptied", "E1~Tam01", [](const fs::path& p) { fs::resize_file(p, 0); },
       "E1xTam01 (shorter than written)"},
      {"first line replaced", "X1xTam01",
       [](const fs::path& p) { WriteAll(p, "a line of the same length or longer\r\n" + ReadAll(p)); },
       "X1xTam01 (does not begin with its marker line)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    const std::string text = ReadAll(Folder() / "Pacemark.TXT");
    c.change(Folder() / c.file);
    const std::string changed = ReadAll(Folder() / c.file);
    const auto messages = s.Close();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "These report files were changed since the split: " + c.fault +
                               ". Pacemark.TXT was kept as it was, and so were the report files.");
    EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT"), text);
    EXPECT_EQ(ReadAll(Folder() / c.file), changed);
    EXPECT_TRUE(fs::exists(Folder() / "A1~Tam01"));
  }
  // A re-priced report is shorter than the split wrote it, and is folded
  // back as it now is.
  fs::remove_all(dir_.path() / "QuillrockData");
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.SelectItem(IndexOf(s, "A1xDel01"));
  fs::path file;
  s.ScratchLoad(file);
  s.ScratchCommit(file, "\f@A1xDel01\r\n");
  EXPECT_TRUE(s.Close().empty());
  EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("\f@A1xDel01\r\n"), std::string::npos);
  EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT").find("Delaware A report"), std::string::npos);
}

#ifndef _WIN32
// The permissions the user gave the report text and the settings outlast
// the program's rewrites of them.
TEST_F(SessionTest, FileModesOfTheReportTextAndTheSettingsAreKept) {
  LayDataFile(DayText());
  fs::create_directories(Folder() / "Exec");
  WriteAll(Folder() / "Exec" / "Pacemark.OPT", "0000\r\nAXE\r\n@AB\r\n27\r\n");
  WriteAll(Folder() / "Pacemark.TXT", "old\r\n");
  ASSERT_EQ(::chmod((Folder() / "Pacemark.TXT").c_str(), 0640), 0);
  ASSERT_EQ(::chmod((Folder() / "Exec" / "Pacemark.OPT").c_str(), 0600), 0);
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  EXPECT_TRUE(s.Close().empty());
  struct stat st;
  ASSERT_EQ(::stat((Folder() / "Pacemark.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((Folder() / "Exec" / "Pacemark.OPT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("Delaware A report"), std::string::npos);
}

// Links planted where the program writes (a report, a twin, a help text,
// the schedule list, the scratch editor's work file) point outside: the
// outside file is never written, the link gives way to a file of the
// program's own, and the day goes on. A pipe there is refused by name,
// never waited on.
TEST_F(SessionTest, PlantedLinksAndPipesAreNeverWrittenThroughOrWaitedOn) {
  ::alarm(60);  // a wait on a pipe would hang the test: end it instead
  const fs::path outside = dir_.path() / "outside.txt";
  for (const char* name :
       {"A1xTam01", "A1~Tam01", "Help/A-Report.HLP", "DuzaDump.LST", "Pacemark.TMP", "Exec/Pacemark.OPT"}) {
    SCOPED_TRACE(std::string("link ") + name);
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    fs::create_directories(Folder() / "Help");
    fs::create_directories(Folder() / "Exec");
    WriteAll(outside, "the victim's");
    fs::create_symlink(outside, Folder() / name);
    Session s(Env());
    EXPECT_TRUE(s.StartUp().empty());
    EXPECT_GE(IndexOf(s, "A1xTam01"), 0);
    s.SelectItem(IndexOf(s, "A1xTam01"));
    fs::path file;
    s.ScratchLoad(file);
    s.ScratchCommit(file, ReadAll(file));
    EXPECT_TRUE(s.Close().empty());
    EXPECT_EQ(ReadAll(outside), "the victim's");
    EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("Tampa A report"), std::string::npos);
  }
  for (const char* name : {"A1xTam01", "A1~Tam01", "Help/A-Report.HLP", "DuzaDump.LST"}) {
    SCOPED_TRACE(std::string("pipe ") + name);
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    fs::create_directories(Folder() / "Help");
    ASSERT_EQ(::mkfifo((Folder() / name).c_str(), 0644), 0);
    Session s(Env());
    const auto messages = s.StartUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot create file \"" + (Folder() / name).string() + "\". Not a regular file");
    // A help text or the schedule list costs only itself; a report file
    // that cannot be written stops the split, with the text whole.
    const bool report = std::string(name).find("Tam01") != std::string::npos;
    EXPECT_EQ(s.items().empty(), report);
    EXPECT_TRUE(s.Close().empty());
    EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("Tampa A report"), std::string::npos);
  }
  ::alarm(0);
}
#endif

// Without a profile folder there is no working folder: nothing is made in
// the folder the program happens to be started in.
TEST(SessionProfile, NoProfileIsRefusedNamingBothVariables) {
  try {
    Session s(SessionEnv{});
    FAIL() << "a session without a profile";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Neither HOME nor USERPROFILE is set: there is no profile folder to keep the working folder in.");
  }
}

// Read-only report text and settings: the start-up's decoding and the
// close's settings are refused with the file error, and both files stay.
TEST_F(SessionTest, ReadOnlyReportTextAndSettingsAreLeftAsTheyAre) {
  LayDataFile(DayText());
  fs::create_directories(Folder() / "Exec");
  WriteAll(Folder() / "Pacemark.TXT", "kept text\r\n");
  WriteAll(Folder() / "Exec" / "Pacemark.OPT", "0000\r\nAXE\r\n@AB\r\n27\r\n");
  for (const char* f : {"Pacemark.TXT", "Exec/Pacemark.OPT"})
    fs::permissions(Folder() / f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Session s(Env());
  auto messages = s.StartUp();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "File access denied: \"" + (Folder() / "Pacemark.TXT").string() + "\"");
  messages = s.Close();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "File access denied: \"" + (Folder() / "Exec" / "Pacemark.OPT").string() + "\"");
  EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT"), "kept text\r\n");
  EXPECT_EQ(ReadAll(Folder() / "Exec" / "Pacemark.OPT"), "0000\r\nAXE\r\n@AB\r\n27\r\n");
}

TEST_F(SessionTest, ScratchWithoutSelectionSaysSoAndOpensNothing) {
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  fs::path file;
  try {
    s.ScratchLoad(file);
    FAIL() << "expected an error";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Select a report in the list first.");
  }
  EXPECT_TRUE(file.empty());
}

TEST_F(SessionTest, HelpMenuShowsItsFiles) {
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.HelpOpened();  // no @-Report.HLP: nothing changes
  EXPECT_TRUE(s.current_view_file().empty());
  s.HelpA();
  EXPECT_EQ(s.current_view_file(), Folder() / "Help" / "A-Report.HLP");
  WriteAll(Folder() / "Help" / "@-Report.HLP", "general help\r\n");
  s.HelpOpened();
  EXPECT_EQ(s.view_lines(), std::vector<std::string>{"general help"});
}

TEST_F(SessionTest, PrintModeChangeRewritesTheWholeWord) {
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.pcl_options() = {true, true};
  s.ChangePrintMode(7 - 6);
  EXPECT_EQ(s.print_mode(), 6);
  EXPECT_EQ(s.settings().print_word, 30);
  EXPECT_TRUE(s.legal_flag());
  EXPECT_TRUE(s.duplex_flag());
  s.pcl_options() = {false, false};
  s.ChangePrintMode(7 - 6);
  EXPECT_EQ(s.settings().print_word, 6);
}

TEST_F(SessionTest, PclPrintStampsTheCheckedReportsAndCleansUp) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.SetJobPrintMode(4);
  s.ClearAll();
  s.SetChecked(IndexOf(s, "A1xTam01"), true);
  fs::path out = dir_.path() / "job.pcl";
  s.SetPclOutput(out);
  JobStamp stamp{4, 14, 5, 9};
  s.PrintCheckedReports(stamp);
  EXPECT_EQ(s.print_status(), "-OK-");
  EXPECT_TRUE(s.print_enabled());
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PCL"));
  std::string pcl = ReadAll(out);
  EXPECT_NE(pcl.find("Tampa A report  ID: 0000    4 14:05:09"), std::string::npos);

  // The same bytes as the writer makes of the stamped print file.
  fs::path prn = dir_.path() / "expect.prn", expect = dir_.path() / "expect.pcl";
  WriteAll(prn, "\x02@A1xTam01\r\nTampa A report  ID: 0000    4 14:05:09\r\n");
  PclPrintFile(prn, expect, 'J', false, false);
  EXPECT_EQ(pcl, ReadAll(expect));
}

TEST_F(SessionTest, PrintWithNothingCheckedDoesNothing) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  s.ClearAll();
  s.PrintCheckedReports(JobStamp{});
  EXPECT_TRUE(s.print_enabled());
  EXPECT_EQ(s.print_status(), "");
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));
}

TEST_F(SessionTest, DriverPrintWithoutPrinterFailsVisiblyAndReenablesPrint) {
  LayDataFile(DayText());
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  // A job that went before leaves its "-OK-"; the failed one clears it.
  s.SetJobPrintMode(4);
  s.SetPclOutput(dir_.path() / "job.pcl");
  s.PrintCheckedReports(JobStamp{});
  ASSERT_EQ(s.print_status(), "-OK-");
  s.SetJobPrintMode(2);
  EXPECT_THROW(s.PrintCheckedReports(JobStamp{}), PrinterError);
  EXPECT_TRUE(s.print_enabled());
  EXPECT_EQ(s.print_status(), "    ");
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));
}

// The window's start-up paints the first report before the report files are
// written; once they are, everything is as after the start-up in one go.
TEST_F(SessionTest, FirstViewEarlyEndsAsTheWholeStartUp) {
  auto folder_files = [](const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadAll(entry.path());
    return files;
  };
  // The same report twice (its second part appended) and an E report first
  // in the list, so the early view is trimmed.
  const std::string twice = DayText() + "\f@E1xTam01 again\r\n" + kBoxTop + "\r\n" + PerfLine(1) + "\r\n";
  struct Case {
    std::string text;
    std::string types;
  };
  // A line no view keeps whole, in the report on view.
  const std::string long_line = DayText() + "\f@A1xDel01 more\r\n" + std::string(kMaxViewLineChars + 99, 'L') + "\r\n";
  const Case cases[] = {{DayText(), "AXE"}, {DayText(), "AXEB"}, {twice, "AXE"}, {DayText(), "X"}, {long_line, "A"}};
  for (const Case& c : cases) {
    TempDir whole_dir, early_dir;
    std::vector<std::unique_ptr<Session>> sessions;
    for (const TempDir* d : {&whole_dir, &early_dir}) {
      SessionEnv env = Env();
      env.profile = d->path();
      const fs::path folder = d->path() / "QuillrockData" / "Pacemark";
      fs::create_directories(folder / "Data");
      fs::create_directories(folder / "Exec");
      WriteAll(folder / "Data" / "Pacemark.DAT", EncodeDataFile(c.text, 1));
      Settings settings;
      settings.types = c.types;
      WriteSettings(folder / "Exec" / "Pacemark.OPT", settings);
      sessions.push_back(std::make_unique<Session>(env));
    }
    Session& whole = *sessions[0];
    Session& early = *sessions[1];
    EXPECT_TRUE(whole.StartUp().empty());
    EXPECT_TRUE(early.StartUp(/*first_view_early=*/true).empty());
    // Before the files: the list and the view are already those of the end.
    EXPECT_EQ(early.report_files_pending(), !whole.store().registry.empty()) << c.types;
    EXPECT_EQ(early.store().registry, whole.store().registry);
    ASSERT_EQ(early.items().size(), whole.items().size());
    for (std::size_t i = 0; i < whole.items().size(); ++i) EXPECT_EQ(early.items()[i].name, whole.items()[i].name);
    EXPECT_EQ(early.view_lines(), whole.view_lines()) << c.types;
    EXPECT_EQ(early.current_view_file().filename(), whole.current_view_file().filename());
    if (!whole.store().registry.empty()) {
      EXPECT_FALSE(fs::exists(early.working_folder() / whole.store().registry[0]));
      EXPECT_FALSE(early.startup_complete());
    }

    EXPECT_TRUE(early.FinishStartUp().empty());
    EXPECT_FALSE(early.report_files_pending());
    EXPECT_TRUE(early.startup_complete());
    EXPECT_EQ(folder_files(early.working_folder()), folder_files(whole.working_folder())) << c.types;
    EXPECT_EQ(early.selected(), whole.selected());
    EXPECT_EQ(early.view_lines(), whole.view_lines());
    EXPECT_TRUE(early.Close().empty());
    EXPECT_TRUE(whole.Close().empty());
    EXPECT_EQ(ReadAll(early.working_folder() / "Pacemark.TXT"), ReadAll(whole.working_folder() / "Pacemark.TXT"));
  }
}

TEST_F(SessionTest, FilesThatCannotBeWrittenAfterAnEarlyViewLeaveNoList) {
  LayDataFile(DayText());
  Session s(Env());
  EXPECT_TRUE(s.StartUp(/*first_view_early=*/true).empty());
  ASSERT_FALSE(s.items().empty());
  // A folder where the first report file should go: its creation fails.
  fs::create_directories(Folder() / "B1xTam01");
  const std::vector<std::string> messages = s.FinishStartUp();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(s.items().empty());
  EXPECT_EQ(s.view_lines(), std::vector<std::string>{kRulerLine});
  EXPECT_FALSE(s.startup_complete());
  EXPECT_FALSE(fs::exists(Folder() / "E1xTam01"));
  // Nothing was split, so the close leaves the report text as decoded.
  const std::string text = ReadAll(Folder() / "Pacemark.TXT");
  EXPECT_TRUE(s.Close().empty());
  EXPECT_EQ(ReadAll(Folder() / "Pacemark.TXT"), text);
}

// The regular files of a folder by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadAll(entry.path());
  return files;
}

// A day whose marker lines hold identifier fields, their placeholders line
// ends: a piece of the read-ahead that started at one would cut the names.
std::string FieldsInNames() {
  std::string t = "before\r\n";
  for (int i = 0; i < 40; ++i) {
    t += "\f@A" + std::to_string(i) + "x\x01\n\n\n\x01\n\n\n\r\n";
    t += "a line \x01\n\n\n of report " + std::to_string(i) + "\r\n";
  }
  return t;
}

// The day read ahead, read in pieces, ends as the day read by the start-up
// alone: the same list and view before the files, the same files after.
TEST_F(SessionTest, ADayReadAheadEndsAsTheDayReadAtTheStart) {
  const std::string twice = DayText() + "\f@E1xTam01 again\r\n" + kBoxTop + "\r\n" + PerfLine(1) + "\r\n";
  // A data file that ends early (its last block cut short) and one that is
  // longer than its header says.
  std::string cut = EncodeDataFile(DayText(), 1);
  cut.resize(cut.size() - 100);
  std::string longer = EncodeDataFile(DayText(), 1);
  longer[0] = 1;
  longer += EncodeDataFile(std::string(9000, 'z'), 1).substr(kDataBlockSize);
  const std::string ended = DayText() + "\x1A\r\n\f@A9xTam01\r\nafter the end\r\n";
  // Lines longer than the read-ahead reads at once, a marker far into one,
  // a 0x1A that cuts a marker line and one after a CR, which ends nothing.
  const std::string lengthy = DayText() + "\f@A5xTam01 " + std::string(300000, 'L') + "\r\n" +
                              std::string(700000, 'M') + "\f@A6xTam01\r\n\r\x1A\f@A7xTam01\r\n" +
                              "\f@A8x\x1A\r\n\x02@A8xTam01" + std::string(400000, 'N') + "\r\nlast";
  struct Case {
    const char* what;
    std::string dat;
    std::string types = "AXE";
    std::string user_id = {};
  };
  const Case cases[] = {
      {"small day", EncodeDataFile(DayText(), 1)},
      {"with B", EncodeDataFile(DayText(), 1), "AXEB"},
      {"a report twice", EncodeDataFile(twice, 1)},
      {"fields in names", EncodeDataFile(FieldsInNames(), 1), "A", "Zq7!"},
      {"cut short", cut},
      {"longer than its header", longer},
      {"ended by 0x1A", EncodeDataFile(ended, 1)},
      {"long lines", EncodeDataFile(lengthy, 1), "A"},
      {"generated day",
       [] {
         SampleOptions o;
         o.reports = 300;
         test::TempDir d;
         WriteSampleDataFile(d.path() / "day.dat", o);
         return ReadAll(d.path() / "day.dat");
       }()},
  };
  for (const Case& c : cases) {
    for (std::size_t pieces : {1, 2, 5, 8}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces: " + std::to_string(pieces));
      TempDir whole_dir, ahead_dir;
      for (const TempDir* d : {&whole_dir, &ahead_dir}) {
        const fs::path folder = d->path() / "QuillrockData" / "Pacemark";
        fs::create_directories(folder / "Data");
        fs::create_directories(folder / "Exec");
        WriteAll(folder / "Data" / "Pacemark.DAT", c.dat);
        Settings settings;
        settings.types = c.types;
        WriteSettings(folder / "Exec" / "Pacemark.OPT", settings);
        if (!c.user_id.empty()) WriteUserId(folder / kUserIdFile, c.user_id);
      }
      SessionEnv whole_env = Env();
      whole_env.profile = whole_dir.path();
      SessionEnv ahead_env = Env();
      ahead_env.profile = ahead_dir.path();
      DayPrefetch prefetch(ahead_dir.path() / "QuillrockData" / "Pacemark", pieces);
      ahead_env.prefetch = &prefetch;
      Session whole(whole_env);
      Session ahead(ahead_env);
      const std::vector<std::string> whole_start = whole.StartUp();
      EXPECT_EQ(ahead.StartUp(/*first_view_early=*/true), whole_start);
      // The read-ahead was taken: nothing is written before the paint.
      EXPECT_FALSE(fs::exists(ahead.working_folder() / "Pacemark.TXT"));
      ASSERT_TRUE(ahead.report_files_pending());
      EXPECT_EQ(ahead.store().registry, whole.store().registry);
      ASSERT_EQ(ahead.items().size(), whole.items().size());
      for (std::size_t i = 0; i < whole.items().size(); ++i) EXPECT_EQ(ahead.items()[i].name, whole.items()[i].name);
      EXPECT_EQ(ahead.view_lines(), whole.view_lines());
      EXPECT_EQ(ahead.current_view_file().filename(), whole.current_view_file().filename());
      EXPECT_EQ(ahead.race_date(), whole.race_date());

      EXPECT_TRUE(ahead.FinishStartUp().empty());
      EXPECT_FALSE(ahead.report_files_pending());
      EXPECT_TRUE(ahead.startup_complete());
      EXPECT_EQ(FolderFiles(ahead.working_folder()), FolderFiles(whole.working_folder()));
      EXPECT_EQ(ahead.view_lines(), whole.view_lines());
      EXPECT_TRUE(ahead.Close().empty());
      EXPECT_TRUE(whole.Close().empty());
      EXPECT_EQ(FolderFiles(ahead.working_folder()), FolderFiles(whole.working_folder()));
    }
  }
}

// While the report files are written on their own thread (held here at its
// start), every report selected shows what its file will hold, read from the
// day read ahead or from the report text; the files then end as the whole
// start-up's, and a command that needed them meanwhile waited and was told
// what the writing met.
TEST_F(SessionTest, ReportsSelectedWhileTheFilesAreWrittenShowWhatTheFilesHold) {
  const std::string twice = DayText() + "\f@E1xTam01 again\r\n" + kBoxTop + "\r\n" + PerfLine(1) + "\r\n";
  const std::string ended = DayText() + "\x1A\r\n\f@A9xTam01\r\nafter the end\r\n";
  // A lone CR, a 0x1A within a line, a line longer than any read at once
  // and a last line without its end.
  const std::string odd = "\f@A2xTam01\r\none\rtwo\r\ncut\x1Ahere\r\n" + DayText() + "\f@A5xTam01 " +
                          std::string(300000, 'L') + "\r\n\x02@A6xTam01\r\nlast";
  const std::string texts[] = {DayText(), twice, ended, odd};
  for (const bool read_ahead : {true, false}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(read_ahead ? "read ahead, " : "report text, ") + text.substr(0, 12));
      TempDir whole_dir, held_dir;
      std::optional<DayPrefetch> prefetch;
      SessionEnv whole_env = Env(), held_env = Env();
      whole_env.profile = whole_dir.path();
      held_env.profile = held_dir.path();
      for (const TempDir* d : {&whole_dir, &held_dir}) {
        const fs::path folder = d->path() / "QuillrockData" / "Pacemark";
        fs::create_directories(folder / "Data");
        fs::create_directories(folder / "Exec");
        WriteAll(folder / "Data" / "Pacemark.DAT", EncodeDataFile(text, 1));
        Settings settings;
        settings.types = "AXEB";
        WriteSettings(folder / "Exec" / "Pacemark.OPT", settings);
      }
      if (read_ahead) {
        prefetch.emplace(held_dir.path() / "QuillrockData" / "Pacemark");
        held_env.prefetch = &*prefetch;
      }
      test::WritingGate gate;
      held_env.before_report_files = gate.Hook();
      Session whole(whole_env);
      Session held(held_env);
      ASSERT_TRUE(whole.StartUp().empty());
      ASSERT_TRUE(held.StartUp(/*first_view_early=*/true).empty());
      held.StartWritingReportFiles();
      ASSERT_TRUE(gate.Reached());
      ASSERT_EQ(held.items().size(), whole.items().size());
      ASSERT_FALSE(whole.store().registry.empty());
      for (std::size_t i = 0; i < whole.items().size(); ++i) {
        SCOPED_TRACE(whole.items()[i].name);
        whole.SelectItem(static_cast<int>(i));
        held.SelectItem(static_cast<int>(i));
        EXPECT_EQ(held.view_lines(), whole.view_lines());
        EXPECT_EQ(held.current_view_file().filename(), whole.current_view_file().filename());
      }
      EXPECT_TRUE(held.report_files_pending());
      EXPECT_FALSE(fs::exists(held.working_folder() / whole.store().registry[0]));
      EXPECT_TRUE(held.TakeLateMessages().empty());  // nothing had to wait

      gate.OpenAfter(std::chrono::milliseconds(20));
      held.ArchiveSave("held.txt");  // waits for the files
      EXPECT_FALSE(held.report_files_pending());
      EXPECT_TRUE(held.startup_complete());
      EXPECT_TRUE(held.TakeLateMessages().empty());
      whole.ArchiveSave("held.txt");
      EXPECT_EQ(FolderFiles(held.working_folder()), FolderFiles(whole.working_folder()));
      EXPECT_EQ(FolderFiles(held.working_folder() / "Archive"), FolderFiles(whole.working_folder() / "Archive"));
      EXPECT_EQ(held.view_lines(), whole.view_lines());
      EXPECT_TRUE(held.Close().empty());
      EXPECT_TRUE(whole.Close().empty());
      EXPECT_EQ(FolderFiles(held.working_folder()), FolderFiles(whole.working_folder()));
    }
  }
}

// A data file removed after the writing opened it: a report selected then
// cannot be read from it, and is shown from its file once that is written.
TEST_F(SessionTest, AReportSelectedAfterTheDataFileWentShowsItsFile) {
  LayDataFile(DayText());
  DayPrefetch prefetch(Folder());
  SessionEnv env = EnvReadingAhead(prefetch);
  test::WritingGate gate;
  env.before_report_files = gate.Hook();
  Session s(env);
  ASSERT_TRUE(s.StartUp(/*first_view_early=*/true).empty());
  s.StartWritingReportFiles();
  ASSERT_TRUE(gate.Reached());
  fs::remove(Folder() / "Data" / "Pacemark.DAT");
  const int at = IndexOf(s, "A1xTam01");
  ASSERT_GE(at, 0);
  gate.OpenAfter(std::chrono::milliseconds(20));
  s.SelectItem(at);
  EXPECT_FALSE(s.report_files_pending());
  EXPECT_TRUE(s.TakeLateMessages().empty());
  EXPECT_EQ(s.current_view_file().filename(), "A1xTam01");
  ASSERT_EQ(s.view_lines().size(), 2u);
  EXPECT_EQ(s.view_lines()[0], "\x02@A1xTam01");
  EXPECT_TRUE(s.Close().empty());
}

// Writing that fails on its own thread ends as a split that failed; the
// command that waited for it is told, and the close while it is still being
// written waits for it too.
TEST_F(SessionTest, FilesThatFailOnTheirOwnThreadAreToldByTheCommandThatWaited) {
  for (const bool close_first : {false, true}) {
    SCOPED_TRACE(close_first ? "close" : "print");
    TempDir dir;
    SessionEnv env = Env();
    env.profile = dir.path();
    const fs::path folder = dir.path() / "QuillrockData" / "Pacemark";
    fs::create_directories(folder / "Data");
    WriteAll(folder / "Data" / "Pacemark.DAT", EncodeDataFile(DayText(), 1));
    DayPrefetch prefetch(folder);
    env.prefetch = &prefetch;
    test::WritingGate gate;
    env.before_report_files = gate.Hook();
    Session s(env);
    ASSERT_TRUE(s.StartUp(/*first_view_early=*/true).empty());
    s.StartWritingReportFiles();
    ASSERT_TRUE(gate.Reached());
    fs::create_directories(folder / "B1xTam01");  // where a report file should go
    gate.OpenAfter(std::chrono::milliseconds(20));
    if (close_first) {
      const std::vector<std::string> messages = s.Close();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find("B1xTam01"), std::string::npos) << messages[0];
    } else {
      s.SetPclOutput(folder / "out.pcl");
      s.SetJobPrintMode(4);
      s.PrintCheckedReports(JobStamp{});
      const std::vector<std::string> late = s.TakeLateMessages();
      ASSERT_EQ(late.size(), 1u);
      EXPECT_NE(late[0].find("B1xTam01"), std::string::npos) << late[0];
      EXPECT_TRUE(s.Close().empty());
    }
    EXPECT_TRUE(s.items().empty());
    EXPECT_FALSE(fs::exists(folder / "E1xTam01"));
    // The text was written whole; no report was cut out of it.
    EXPECT_EQ(ReadAll(folder / "Pacemark.TXT").substr(0, 28), "preamble before any report\r\n");
  }
}

// A data file changed after it was read ahead (or stamped with another
// identifier since) is read afresh by the start-up.
TEST_F(SessionTest, ADataFileChangedAfterTheReadAheadIsReadAfresh) {
  const fs::path dat = Folder() / "Data" / "Pacemark.DAT";
  const std::string other = DayText() + "\f@A2xTam01\r\nanother report\r\n";
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"longer", [&] { WriteAll(dat, EncodeDataFile(other, 1)); }},
      {"another day, the same size and time",
       [&] {
         const auto time = fs::last_write_time(dat);
         WriteAll(dat, EncodeDataFile(DayText(), 2));
         fs::last_write_time(dat, time);
       }},
      {"the same size, a new time",
       [&] {
         const auto time = fs::last_write_time(dat);
         std::string text = DayText();
         text.replace(text.find("Delaware"), 8, "Delawarf");
         WriteAll(dat, EncodeDataFile(text, 1));
         fs::last_write_time(dat, time + std::chrono::seconds(2));
       }},
      {"another identifier", [&] { WriteUserId(Folder() / kUserIdFile, "Qw3#"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Folder());
    LayDataFile(DayText());
    fs::create_directories(Folder() / "Exec");
    DayPrefetch prefetch(Folder());
    Session s(EnvReadingAhead(prefetch));
    ASSERT_NE(prefetch.Take(), nullptr);  // read whole before the change
    c.change();
    // As the file now stands, without a read-ahead.
    TempDir fresh_dir;
    const fs::path fresh_folder = fresh_dir.path() / "QuillrockData" / "Pacemark";
    fs::create_directories(fresh_folder.parent_path());
    fs::copy(Folder(), fresh_folder, fs::copy_options::recursive);
    SessionEnv fresh_env = Env();
    fresh_env.profile = fresh_dir.path();
    Session fresh(fresh_env);

    EXPECT_TRUE(fresh.StartUp(true).empty());
    EXPECT_TRUE(s.StartUp(true).empty());
    EXPECT_TRUE(fs::exists(Folder() / "Pacemark.TXT"));  // decoded at its step, as without
    EXPECT_EQ(s.store().registry, fresh.store().registry);
    EXPECT_EQ(s.view_lines(), fresh.view_lines());
    EXPECT_EQ(s.race_date(), fresh.race_date());
    EXPECT_TRUE(s.FinishStartUp().empty());
    EXPECT_TRUE(fresh.FinishStartUp().empty());
    EXPECT_EQ(FolderFiles(Folder()), FolderFiles(fresh_folder));
  }
}

// A data file cut short after it was read ahead: the text written after the
// first paint is what the file still holds, with the warning a file short at
// the decoding step gives, whether the window goes on or closes at once.
TEST_F(SessionTest, ADataFileCutShortAfterTheReadAheadGivesTheShortFileWarning) {
  std::string text = DayText();
  while (text.size() < 3 * kDataBlockSize) text += "filler line of the Delaware A report\r\n";
  const fs::path dat = Folder() / "Data" / "Pacemark.DAT";
  for (const bool close_at_once : {false, true}) {
    SCOPED_TRACE(close_at_once ? "closed before the paint" : "after the paint");
    fs::remove_all(Folder());
    LayDataFile(text);
    fs::create_directories(Folder() / "Exec");
    DayPrefetch prefetch(Folder());
    Session s(EnvReadingAhead(prefetch));
    EXPECT_TRUE(s.StartUp(/*first_view_early=*/true).empty());
    ASSERT_TRUE(s.report_files_pending());
    fs::resize_file(dat, 2 * kDataBlockSize + 100);  // the header, one block and a piece
    const std::vector<std::string> messages = close_at_once ? s.Close() : s.FinishStartUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Data file is shorter than its header says: 4 blocks expected, 1 found");
    EXPECT_EQ(fs::file_size(Folder() / "Pacemark.TXT"), kDataBlockSize + 100);
    if (!close_at_once) {
      EXPECT_TRUE(s.Close().empty());
    }
  }
}

// Settings changed after the read-ahead built its list: the day read ahead
// is still taken, the list built afresh from the settings the start-up read.
TEST_F(SessionTest, SettingsChangedAfterTheReadAheadListTheDayByTheNewOnes) {
  LayDataFile(DayText());
  fs::create_directories(Folder() / "Exec");
  DayPrefetch prefetch(Folder());
  Session s(EnvReadingAhead(prefetch));
  ASSERT_NE(prefetch.Take(), nullptr);
  Settings settings;
  settings.types = "AB";
  settings.groups = "@D";
  WriteSettings(Folder() / "Exec" / "Pacemark.OPT", settings);
  EXPECT_TRUE(s.StartUp(/*first_view_early=*/true).empty());
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.TXT"));  // the read-ahead was taken
  std::vector<std::string> listed;
  for (const ListItem& item : s.items())
    if (!item.name.empty()) listed.push_back(item.name);
  EXPECT_EQ(listed, std::vector<std::string>{"A1xDel01"});
  EXPECT_EQ(s.current_view_file().filename(), "A1xDel01");
  EXPECT_TRUE(s.FinishStartUp().empty());
  EXPECT_TRUE(s.startup_complete());
}

// A write that fails after the paint of a day read ahead, whether of the
// report text or of the report files, ends as a split that fails after the
// paint: its message alone, no list, nothing on view, and a day that the next
// start reads whole.
TEST_F(SessionTest, AWriteThatFailsAfterTheReadAheadEndsAsAFailedSplit) {
  using test::FaultyFileLayer;
  using test::FileCall;
  const fs::path folder = Folder();
  struct Run {
    std::vector<std::string> messages;
    bool failed = false;
  };
  // The rest of a start-up begun early, read ahead or not, with the nth call
  // of `call` failing (0: none); `calls` counts the calls it made.
  const auto finish = [&](bool read_ahead, FileCall call, std::size_t nth, std::size_t* calls) {
    fs::remove_all(dir_.path() / "QuillrockData");
    LayDataFile(DayText());
    std::optional<DayPrefetch> prefetch;
    SessionEnv env = Env();
    if (read_ahead) env.prefetch = &prefetch.emplace(folder);
    Session s(env);
    EXPECT_TRUE(s.StartUp(/*first_view_early=*/true).empty());
    EXPECT_EQ(fs::exists(folder / "Pacemark.TXT"), !read_ahead);
    Run run;
    FaultyFileLayer faulty;
    faulty.FailAt(call, nth);
    {
      ScopedFileLayer in_place(faulty);
      run.messages = s.FinishStartUp();
    }
    run.failed = faulty.failed();
    if (calls) *calls = faulty.calls(call);
    if (!run.messages.empty()) {
      EXPECT_EQ(run.messages.size(), 1u);
      EXPECT_TRUE(s.items().empty());
      EXPECT_EQ(s.view_lines(), std::vector<std::string>{kRulerLine});
      EXPECT_FALSE(s.startup_complete());
      EXPECT_FALSE(s.report_files_pending());
      // No report file is left, nor a temporary file.
      std::set<std::string> left;
      for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
      left.erase("Pacemark.TXT");
      EXPECT_EQ(left, (std::set<std::string>{"Archive", "Data", "DuzaDump.LST", "Exec", "Help"}));
    } else {
      EXPECT_TRUE(s.startup_complete());
      EXPECT_FALSE(s.items().empty());
    }
    EXPECT_TRUE(s.Close().empty());
    // The next start has the whole day.
    Session next(Env());
    EXPECT_TRUE(next.StartUp().empty());
    EXPECT_EQ(next.store().registry,
              (std::vector<std::string>{"B1xTam01", "E1xTam01", "A1xTam01", "X1xTam01", "A1xDel01"}));
    return run;
  };
  std::size_t trials = 0;
  for (FileCall call : {FileCall::kOpenWrite, FileCall::kWrite, FileCall::kSync, FileCall::kClose, FileCall::kRename,
                        FileCall::kSyncFolder}) {
    std::size_t ahead_calls = 0, early_calls = 0;
    EXPECT_TRUE(finish(true, call, 0, &ahead_calls).messages.empty());
    EXPECT_TRUE(finish(false, call, 0, &early_calls).messages.empty());
    // What each failing call says: the split's failures say what they say
    // without the read-ahead; the others are the report text's.
    std::set<std::string> ahead_says, early_says;
    for (std::size_t n = 1; n <= ahead_calls; ++n) {
      SCOPED_TRACE(std::string(test::FileCallName(call)) + " " + std::to_string(n) + " of " +
                   std::to_string(ahead_calls));
      const Run ahead = finish(true, call, n, nullptr);
      EXPECT_TRUE(ahead.failed);
      // Only the close of the data file, which was only read, passes unsaid.
      if (ahead.messages.empty()) {
        EXPECT_EQ(call, FileCall::kClose);
      }
      ahead_says.insert(ahead.messages.begin(), ahead.messages.end());
      ++trials;
    }
    for (std::size_t n = 1; n <= early_calls; ++n) {
      const Run early = finish(false, call, n, nullptr);
      early_says.insert(early.messages.begin(), early.messages.end());
    }
    // The report text's, or its folder's (the rename made durable).
    const std::string text_or_folder = "\"" + folder.string();
    for (const std::string& m : ahead_says) {
      if (!early_says.count(m)) {
        EXPECT_TRUE(m.find("Pacemark.T") != std::string::npos || m.ends_with(text_or_folder + "\"")) << m;
      }
    }
    for (const std::string& m : early_says) EXPECT_TRUE(ahead_says.count(m)) << m;
  }
  EXPECT_GT(trials, 6u);
}

// A printer and a raw queue that keep what reaches them.
class KeepingPrinters : public Printers {
 public:
  std::vector<std::string> Names() override { return names; }
  int CurrentIndex() override { return current; }
  void SetCurrent(int index) override {
    if (index >= 0 && index < static_cast<int>(names.size())) current = index;
  }
  std::string CurrentName() override { return names[static_cast<std::size_t>(current)]; }
  Canvas& DriverCanvas() override { return canvas; }
  QueueKind KindOf(const std::string& printer) override {
    return printer == "pclq" ? QueueKind::kRaw : QueueKind::kDriver;
  }
  PrinterKind KindOfPrinter(const std::string& printer) override {
    auto it = kinds.find(printer);
    return it != kinds.end() ? it->second : Printers::KindOfPrinter(printer);
  }
  std::vector<std::string> names{"laser"};
  std::map<std::string, PrinterKind> kinds;  // the richer kinds, where a test gives them
  int current = 0;
  test::RecordingCanvas canvas;
};
class KeepingSpooler : public RawSpooler {
 public:
  int SpoolRawFile(const std::string&, const fs::path& file, const std::string& job_name) override {
    names.push_back(job_name);
    bytes.push_back(ReadAll(file));
    return 100 + static_cast<int>(names.size());
  }
  SpooledJob SpoolPclFile(const std::string& printer, const fs::path& file, const std::string& job_name,
                          PrintRoute route) override {
    routes.push_back(route);
    if (refuse) throw SpoolError("Printer \"" + printer + "\" did not print the job: Unsupported document-format");
    return {SpoolRawFile(printer, file, job_name), fate};
  }
  std::vector<std::string> names, bytes;
  std::vector<PrintRoute> routes;
  JobFate fate = JobFate::kPrinted;
  bool refuse = false;
};

class SessionPrintTest : public SessionTest {
 protected:
  SessionEnv PrintEnv() {
    SessionEnv env = Env();
    env.services.printers = &printers_;
    env.services.spooler = &spooler_;
    return env;
  }
  KeepingPrinters printers_;
  KeepingSpooler spooler_;
};

TEST_F(SessionPrintTest, EveryJobIsNamedAndTellsWhereItWent) {
  LayDataFile(DayText());
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.ClearAll();
  s.SetChecked(IndexOf(s, "A1xTam01"), true);
  s.SetChecked(IndexOf(s, "X1xTam01"), true);
  s.SetJobPrintMode(4);
  PrintedJob job = s.PrintCheckedReports(JobStamp{});
  EXPECT_EQ(spooler_.names.back(), "Pacemark - 2 reports");
  EXPECT_EQ(job.printer, "laser");
  EXPECT_EQ(job.job_id, 101);

  s.HelpE();
  s.PrintCurrentView();
  EXPECT_EQ(spooler_.names.back(), "Pacemark - E-Report.HLP");

  s.SetJobPrintMode(2);
  printers_.canvas.job_id = 7;
  job = s.PrintCheckedReports(JobStamp{});
  EXPECT_EQ(printers_.canvas.job_name, "Pacemark - 2 reports");
  EXPECT_EQ(job.job_id, 7);

  s.SetChecked(IndexOf(s, "B1xTam01"), true);
  s.PrintSchedule(false);
  EXPECT_EQ(printers_.canvas.job_name, "Pacemark - schedule");
}

// Every name the program rewrites, with a hard link (a `cp -al` snapshot
// holds them) or a symbolic link in its place: the file it shares bytes
// with, or points to, keeps them; the name becomes a file of its own.
TEST_F(SessionPrintTest, NoRewrittenNameWritesThroughAHardOrSymbolicLink) {
  const fs::path outside = dir_.path() / "outside.txt";
  const char* const names[] = {"Help/A-Report.HLP", "Help/X-Report.HLP", "Help/E-Report.HLP", "Help/B-Report.HLP",
                               "DuzaDump.LST",      "A1xTam01",          "A1~Tam01",          "E1xTam01",
                               "E1~Tam01",          "Pacemark.TXT",      "Exec/Pacemark.OPT", "Exec/Pacemark.UID",
                               "Exec/Pacemark.ZOM", "Exec/Pacemark.PRT", "Archive/day.arc"};
  for (const char* name : names) {
    for (const bool hard : {true, false}) {
      SCOPED_TRACE(std::string(hard ? "hard link " : "symbolic link ") + name);
      fs::remove_all(dir_.path() / "QuillrockData");
      LayDataFile(DayText());
      for (const char* sub : {"Exec", "Help", "Archive"}) fs::create_directories(Folder() / sub);
      WriteAll(outside, "the victim's");
      if (hard)
        fs::create_hard_link(outside, Folder() / name);
      else
        fs::create_symlink(outside, Folder() / name);
      printers_.names = {"laser", "ink"};
      printers_.current = 0;
      {
        Session s(PrintEnv());
        for (const std::string& m : s.StartUp()) ADD_FAILURE() << m;
        EXPECT_GE(IndexOf(s, "E1xTam01"), 0);
        EXPECT_TRUE(s.SetUserId("4321"));
        s.SetViewPixels(s.view_pixels() + 2);
        printers_.current = 1;
        s.KeepPrinterChoice();
        s.PrintSchedule(false);
        s.CheckAll();
        s.ArchiveSave("day.arc");
        for (const std::string& m : s.Close()) ADD_FAILURE() << m;
      }
      EXPECT_EQ(ReadAll(outside), "the victim's");
      EXPECT_EQ(fs::hard_link_count(outside), 1u);
      const fs::path file = Folder() / name;
      if (fs::exists(fs::symlink_status(file))) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_NE(ReadAll(file), "the victim's");
      }
      EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find("Tampa A report"), std::string::npos);
    }
  }
}

// A PCL-mode job takes the route its printer's kind gives: the stream itself
// (raw, labelled as PCL, passed through a v4 driver) byte for byte as into a
// file, or its sheets drawn on the driver canvas; the current view goes the
// same way, and the schedule's pages go to the driver.
TEST_F(SessionPrintTest, EveryPclJobTakesTheRouteOfItsPrinter) {
  LayDataFile(DayText());
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.SetJobPrintMode(6);
  const fs::path file = dir_.path() / "job.pcl";
  s.SetPclOutput(file);
  s.PrintCheckedReports(JobStamp{});
  const std::string stream = ReadAll(file);
  s.SetPclOutput({});
  const std::vector<PclSheet> sheets = ParsePclSheets(stream);
  ASSERT_FALSE(sheets.empty());

  struct Case {
    PrinterKind kind;
    PrintRoute route;
  } cases[] = {{PrinterKind::kDriverQueue, PrintRoute::kRawPcl},
               {PrinterKind::kDriverlessPcl, PrintRoute::kIppPcl},
               {PrinterKind::kWindowsXpsPcl, PrintRoute::kXpsPassPcl},
               {PrinterKind::kDriverless, PrintRoute::kDrawnPcl},
               {PrinterKind::kWindowsXps, PrintRoute::kDrawnPcl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(PrinterKindName(c.kind));
    printers_.kinds["laser"] = c.kind;
    spooler_ = KeepingSpooler();
    printers_.canvas = test::RecordingCanvas();
    const PrintedJob job = s.PrintCheckedReports(JobStamp{});
    EXPECT_EQ(job.route, c.route);
    if (c.route == PrintRoute::kDrawnPcl) {
      EXPECT_TRUE(spooler_.routes.empty());
      EXPECT_EQ(printers_.canvas.Sheets().size(), sheets.size());
      EXPECT_EQ(printers_.canvas.job_name, ReportsJobName(s.CheckedReportCount()));
    } else {
      ASSERT_EQ(spooler_.routes, std::vector<PrintRoute>{c.route});
      EXPECT_EQ(spooler_.bytes.back(), stream);
      EXPECT_EQ(printers_.canvas.count(test::CanvasOp::kBegin), 0);
    }
    s.HelpE();
    EXPECT_EQ(s.PrintCurrentView().route, c.route);
    s.SetChecked(IndexOf(s, "B1xTam01"), true);
    printers_.canvas = test::RecordingCanvas();
    EXPECT_EQ(s.PrintSchedule(false).route, PrintRoute::kDriverPages);
    EXPECT_EQ(printers_.canvas.count(test::CanvasOp::kEnd), 1);
  }
}

// A refused job is a failure naming the printer, and PRINT stays usable; a
// job the printer has not answered for is told as queued.
TEST_F(SessionPrintTest, ARefusedJobFailsAndAnUnansweredOneIsQueued) {
  LayDataFile(DayText());
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.SetJobPrintMode(4);
  printers_.kinds["laser"] = PrinterKind::kDriverlessPcl;
  spooler_.refuse = true;
  try {
    s.PrintCheckedReports(JobStamp{});
    ADD_FAILURE() << "a refused job was taken for printed";
  } catch (const SpoolError& e) {
    EXPECT_NE(std::string(e.what()).find("\"laser\""), std::string::npos) << e.what();
  }
  EXPECT_TRUE(s.print_enabled());
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PCL"));
  spooler_.refuse = false;
  spooler_.fate = JobFate::kQueued;
  EXPECT_EQ(s.PrintCheckedReports(JobStamp{}).fate, JobFate::kQueued);
}

TEST_F(SessionPrintTest, PreviewShowsWhatPrintPrintsAndChangesNothing) {
  LayDataFile(DayText());
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.ClearAll();
  EXPECT_FALSE(s.AnyChecked());
  EXPECT_EQ(s.PreviewCheckedReports(JobStamp{}), nullptr);
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));

  s.SetChecked(IndexOf(s, "A1xTam01"), true);
  s.SetJobPrintMode(7);
  s.pcl_options() = {true, false};  // PRINT would take Legal from the box
  const JobStamp stamp{4, 14, 5, 9};
  {
    std::unique_ptr<JobPreview> preview = s.PreviewCheckedReports(stamp);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->pcl());
    EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PCL"));
    EXPECT_EQ(s.print_status(), "");
    EXPECT_FALSE(s.legal_flag());
    EXPECT_TRUE(spooler_.bytes.empty());

    // The sheets are those of the stream PRINT sends.
    s.PrintCheckedReports(stamp);
    ASSERT_EQ(spooler_.bytes.size(), 1u);
    std::vector<PclSheet> printed = ParsePclSheets(spooler_.bytes[0]);
    ASSERT_EQ(preview->sheets().size(), printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i) {
      EXPECT_TRUE(preview->sheets()[i].legal);
      EXPECT_TRUE(preview->sheets()[i].landscape);
      ASSERT_EQ(preview->sheets()[i].texts.size(), printed[i].texts.size());
      for (std::size_t t = 0; t < printed[i].texts.size(); ++t)
        EXPECT_EQ(preview->sheets()[i].texts[t].text, printed[i].texts[t].text);
    }
  }
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));

  // A driver mode draws the renderer's pages on the preview's canvas and
  // leaves the Legal flag alone.
  s.SetJobPrintMode(2);
  s.pcl_options() = {false, false};
  s.PrintCheckedReports(stamp);
  const bool legal = s.legal_flag();
  std::unique_ptr<JobPreview> preview = s.PreviewCheckedReports(stamp);
  test::RecordingCanvas legal_paper(5100, 8400);
  preview->Render(legal_paper);
  EXPECT_EQ(legal_paper.count(test::CanvasOp::kBegin), 1);
  EXPECT_GT(legal_paper.texts(), 0);
  EXPECT_EQ(s.legal_flag(), legal);
  preview.reset();
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));
}

// The view keeps a line no report has only up to its cap, with a note; the
// report file and the report text keep every byte of it.
TEST_F(SessionTest, TheViewOfAHugeLineIsCutWithANoteAndTheFilesKeepItAll) {
  const std::string huge(kMaxViewLineChars + 5000, 'L');
  fs::create_directories(Folder());
  WriteAll(Folder() / "Pacemark.TXT", "\f@A1xTam01\r\n" + huge + "\r\nafter\r\n");
  Settings settings;
  settings.types = "A";
  fs::create_directories(Folder() / "Exec");
  WriteSettings(Folder() / "Exec" / "Pacemark.OPT", settings);
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  ASSERT_EQ(s.view_lines().size(), 3u);
  EXPECT_EQ(s.view_lines()[1], std::string(kMaxViewLineChars, 'L') + " [... 5000 more characters not shown]");
  EXPECT_EQ(s.view_lines()[2], "after");
  EXPECT_NE(ReadAll(Folder() / "A1xTam01").find(huge + "\r\nafter"), std::string::npos);
  // Shown again from its file: the same view.
  const std::vector<std::string> first = s.view_lines();
  ASSERT_TRUE(s.ShowReport(0));
  EXPECT_EQ(s.view_lines(), first);
  EXPECT_TRUE(s.Close().empty());
  EXPECT_NE(ReadAll(Folder() / "Pacemark.TXT").find(huge + "\r\nafter"), std::string::npos);
}

// What a job needs of the printing system follows the mode in force (the
// saved one unless a job mode is set) and where the output goes.
TEST_F(SessionTest, TheJobSaysWhatPrintingItNeeds) {
  using Need = Session::PrintingNeed;
  LayDataFile(DayText());
  Settings saved;
  saved.print_word = 6;  // a PCL mode
  fs::create_directories(Folder() / "Exec");
  WriteSettings(Folder() / "Exec" / "Pacemark.OPT", saved);
  Session s(Env());
  ASSERT_TRUE(s.StartUp().empty());
  EXPECT_EQ(s.JobPrintingNeed(), Need::kSpooler);  // the saved mode
  struct Case {
    int mode;
    bool into_file;
    Need need;
  };
  const Case cases[] = {{0, false, Need::kDriver}, {3, true, Need::kDriver}, {4, false, Need::kSpooler},
                        {7, true, Need::kNone},    {5, true, Need::kNone},   {1, false, Need::kDriver}};
  for (const Case& c : cases) {
    s.SetJobPrintMode(c.mode);
    s.SetPclOutput(c.into_file ? Folder() / "out.pcl" : fs::path());
    EXPECT_EQ(s.JobPrintingNeed(), c.need) << c.mode << (c.into_file ? " into a file" : "");
  }
  EXPECT_TRUE(s.Close().empty());
}

TEST_F(SessionPrintTest, DriverJobsOnARawQueueSendNothingAndSayWhy) {
  LayDataFile(DayText());
  printers_.names = {"laser", "pclq"};
  printers_.current = 1;
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.SetChecked(IndexOf(s, "B1xTam01"), true);
  s.HelpA();
  const std::string why =
      "Printer \"pclq\" takes raw PCL only: choose a printer with a driver for the WIN modes and the schedule.";
  const std::function<void()> driver_jobs[] = {
      [&] { s.PrintCheckedReports(JobStamp{}); },
      [&] { s.PrintCurrentView(); },
      [&] { s.PrintSchedule(false); },
  };
  s.SetJobPrintMode(0);
  for (const auto& job : driver_jobs) {
    try {
      job();
      ADD_FAILURE() << "a driver job went to the raw queue";
    } catch (const PrinterError& e) {
      EXPECT_EQ(e.what(), why);
    }
    EXPECT_EQ(printers_.canvas.count(test::CanvasOp::kBegin), 0);
    EXPECT_TRUE(s.print_enabled());
    EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));
  }
  EXPECT_EQ(s.print_status(), "    ");  // PRINT never got to "----": the panel is blank

  // The PCL modes are the raw queue's own; into a file no queue is refused.
  s.SetJobPrintMode(4);
  EXPECT_TRUE(s.PrintCheckedReports(JobStamp{}).sent);
  ASSERT_EQ(spooler_.bytes.size(), 1u);
  EXPECT_EQ(s.print_status(), "-OK-");
  // A refusal after it does not leave that job's "-OK-" on the panel.
  s.SetJobPrintMode(0);
  EXPECT_THROW(s.PrintCheckedReports(JobStamp{}), PrinterError);
  EXPECT_EQ(s.print_status(), "    ");
  s.SetDriverOutputToFile(true);
  EXPECT_TRUE(s.PrintCurrentView().sent);
  s.SetDriverOutputToFile(false);

  // On the driver printer every one of them prints.
  printers_.current = 0;
  for (const auto& job : driver_jobs) job();
  EXPECT_EQ(printers_.canvas.count(test::CanvasOp::kBegin), 4);
}

TEST_F(SessionPrintTest, NothingOnViewAndNoScheduleLineSendNothing) {
  LayDataFile(DayText());
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.ClearAll();
  EXPECT_FALSE(s.PrintSchedule(false).sent);  // no checked report: no schedule line
  fs::remove(s.current_view_file());
  EXPECT_FALSE(s.HasViewToPrint());
  s.SetJobPrintMode(4);
  EXPECT_FALSE(s.PrintCurrentView().sent);
  EXPECT_TRUE(spooler_.bytes.empty());
  EXPECT_FALSE(fs::exists(Folder() / "Pacemark.PRN"));
}

TEST_F(SessionPrintTest, DarknessSetsTheStrokeWeightOfEveryPclJob) {
  LayDataFile(DayText());
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  s.SetJobPrintMode(6);
  const auto font_of = [](const std::string& pcl) { return pcl.substr(pcl.find("\x1b(s0p"), 23); };
  s.PrintCheckedReports(JobStamp{});  // no choice: the usual weight
  s.pcl_options().darkness = 3;       // ExtraDark
  s.PrintCheckedReports(JobStamp{});
  s.PrintCurrentView();
  ASSERT_EQ(spooler_.bytes.size(), 3u);
  EXPECT_EQ(font_of(spooler_.bytes[0]), "\x1b(s0p16.67h8.50v0s2b0T\x1b");
  EXPECT_EQ(font_of(spooler_.bytes[1]), "\x1b(s0p16.67h8.50v0s6b0T\x1b");
  EXPECT_EQ(font_of(spooler_.bytes[2]), "\x1b(s0p16.67h8.50v0s6b0T\x1b");
  EXPECT_EQ(s.PreviewCheckedReports(JobStamp{})->sheets().front().stroke_weight, 6);
  // In memory only: the settings word is not touched.
  EXPECT_EQ(s.settings().print_word, 2);
}

TEST_F(SessionPrintTest, TheChosenPrinterSurvivesARestart) {
  LayDataFile(DayText());
  printers_.names = {"laser", "pclq", "office"};
  {
    Session s(PrintEnv());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_FALSE(fs::exists(Folder() / kPrinterFile));  // nothing chosen yet
    printers_.SetCurrent(2);
    s.KeepPrinterChoice();
    EXPECT_TRUE(s.Close().empty());
  }
  EXPECT_EQ(ReadAll(Folder() / kPrinterFile), "office\r\n");
  const std::string settings = ReadAll(Folder() / "Exec/Pacemark.OPT");
  EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 4);  // still its four lines

  printers_.current = 0;  // the next start begins on the default
  {
    Session s(PrintEnv());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_EQ(printers_.CurrentName(), "office");
    EXPECT_EQ(s.printer_note(), "");
    s.Close();
  }

  // Gone at the next start: the default stays, and the status line says so.
  printers_.names = {"laser", "pclq"};
  printers_.current = 0;
  Session s(PrintEnv());
  ASSERT_TRUE(s.StartUp().empty());
  EXPECT_EQ(printers_.CurrentName(), "laser");
  EXPECT_EQ(s.printer_note(), "Printer \"office\" is gone: printing goes to the default printer, laser.");
  EXPECT_EQ(ReadAll(Folder() / kPrinterFile), "office\r\n");  // kept until another is chosen
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// Find reads the reports as the view shows them (the E report trimmed to
// the limit, the lines of a report counted from its marker line) and gives
// them in list order; before the report files are written the same comes
// from the report text.
TEST_F(SessionTest, FindInDayGivesTheViewsLinesInListOrderWithOrWithoutTheFiles) {
  LayDataFile(DayText(), 1);
  struct Found {
    std::string name;
    int line;
    std::size_t column;
    bool operator==(const Found&) const = default;
  };
  auto find = [&](Session& s, const std::string& text) {
    std::vector<Found> found;
    s.FindInDay(TextFinder(text), [&](const TextMatch& m) {
      found.push_back({s.items()[static_cast<std::size_t>(m.item)].name, m.line, m.column});
    });
    return found;
  };
  for (bool early : {false, true}) {
    Session s(Env());
    ASSERT_TRUE(s.StartUp(early).empty());
    ASSERT_EQ(s.report_files_pending(), early);
    // "perf 8" and "perf 9" are trimmed away at the default limit of 7;
    // the B report is not listed.
    EXPECT_EQ(find(s, "PERF 7"), (std::vector<Found>{{"E1xTam01", 8, 0}})) << early;
    EXPECT_TRUE(find(s, "perf 8").empty()) << early;
    EXPECT_TRUE(find(s, "B report").empty()) << early;
    EXPECT_EQ(find(s, "A REPORT").size(), 2u) << early;
    std::vector<Found> e = find(s, "\xB3");  // the box side, twice on each of the 7 lines
    EXPECT_EQ(e.size(), 14u) << early;
    EXPECT_EQ(e[1], (Found{"E1xTam01", 2, 63})) << early;
    EXPECT_TRUE(find(s, "").empty()) << early;
    s.Close();
  }
}

// The read-only find passes over lines in bulk: it must give what the
// window's find gives from the written files, line for line, wherever a
// match falls (across the reader's chunks, after a CR the reader drops,
// before or after 0x1A, in a report continued later, in a trimmed E report).
TEST_F(SessionTest, FindWithoutStartUpGivesWhatTheWrittenFilesGive) {
  std::string t = DayText();
  auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line("\f@A1xTam01");  // the A report again: its numbering goes on
  for (int i = 0; i < 6000; ++i)
    line(i % 37 == 0 ? "row " + std::to_string(i) + " Golden Charm" : "row " + std::to_string(i) + " filler g G");
  line("split by a CR: Gol\rden Charm");
  line("ended early: golden\x1A charm");
  line("after the end mark: \x1A golden charm");
  line("\f@E1xDel01");
  line(kBoxTop);
  for (int i = 1; i <= 9; ++i) line(PerfLine(i) + " golden charm");
  line(kBoxBottom);
  line("golden charm after the box");
  fs::create_directories(Folder());
  WriteAll(Folder() / "Pacemark.TXT", t);
  using Found = std::tuple<std::string, int, std::size_t, std::string>;
  auto find = [](Session& s, const std::string& text, bool read_only) {
    std::vector<Found> found;
    const TextMatchFn add = [&](const TextMatch& m) {
      found.emplace_back(s.items()[static_cast<std::size_t>(m.item)].name, m.line, m.column, std::string(m.text));
    };
    if (read_only)
      EXPECT_TRUE(s.FindWithoutStartUp(TextFinder(text), add));
    else
      s.FindInDay(TextFinder(text), add);
    return found;
  };
  Session window(Env());
  ASSERT_TRUE(window.StartUp().empty());
  for (const char* text : {"golden charm", "GOLDEN", "g", "perf", "\xB3", "den ch", "\r", "nowhere"}) {
    Session cli(Env());
    const std::vector<Found> expected = find(window, text, false);
    EXPECT_EQ(find(cli, text, true), expected) << text;
    // The 163 rows, the line with the CR, the 7 performance lines kept and
    // the line after the box; nothing after a 0x1A.
    if (std::string(text) == "golden charm") {
      EXPECT_EQ(expected.size(), 163u + 1 + 7 + 1);
    }
  }
  window.Close();
}

// Both finds read only the lines where their search of the bytes points and
// count the rest; they must give what reading every line of every listed
// report file gives, wherever a match falls.
TEST_F(SessionTest, FindGivesWhatReadingEveryLineOfTheFilesGives) {
  std::string tricky;
  auto line = [&tricky](const std::string& l) { tricky += l + "\r\n"; };
  line("\f@A1xTam91 golden charm in the marker line");
  line("split by a CR: Gol\rden Charm, and the pair split: golden c\rharm");
  line("Golden\r\r");  // a lone CR before the line's end; the needle goes on in the next line
  line("Charm");
  line("cut by 0x1A: golden\x1A charm, and after it: golden charm");
  line("box corners \xDA\xC4 golden charm \xB3 \xC0 \x80\x87 G\x80LDEN");
  line(std::string(130, 'x') + "golden charm past the 127th character of a plain report");
  line("\x02@E1xTam91");
  line("golden charm before the box");
  line(kBoxTop + " golden charm on the box top");
  for (int i = 1; i <= 9; ++i) line(PerfLine(i) + " golden charm");
  line(kBoxBottom);
  line(std::string(120, ' ') + "golden charm cut at the 127th character");
  line("\f@A1xTam92");
  line("GOLDEN CHARM in capitals");
  line("golden charm, then a report's mark: \f@A1xTam95");
  line("\f@a1xtam91 again: the report goes on");
  line("golden charm in the part after another report");
  struct Day {
    const char* what;
    std::string text;
  };
  const std::string generated = SampleReportText(SampleOptions{60, 19000, 7});
  const std::vector<Day> days = {
      {"generated", SampleReportText(SampleOptions{120, 19000, 3})},
      // Long enough that its matching lines go to the counter in many batches.
      {"a long day", SampleReportText(SampleOptions{1300, 19000, 5})},
      {"tricky lines", generated + tricky},
      {"a needle in the last line, no line end", generated + tricky + "\f@A1xTam93\r\nlast golden charm"},
      {"0x1A at a line's start ends the text",
       generated + "\x1A golden charm not read\r\n" + tricky + "\f@A1xTam94\r\ngolden charm\r\n"},
  };
  // " " is on nearly every line: the window's find then reads every line.
  const char* needles[] = {"golden charm", "GOLDEN CHARM", "charm",  "g", "\xB3", "\xDA\xC4", "\x87",
                           "perf 8",       "@a1xtam9",     "den ch", "x", "\r",   "nowhere",  " "};
  using Found = std::tuple<int, int, std::size_t, std::string>;  // list position, line, column, text
  auto find = [](const std::function<void(const TextMatchFn&)>& run_with) {
    std::vector<Found> found;
    run_with([&](const TextMatch& m) { found.emplace_back(m.item, m.line, m.column, std::string(m.text)); });
    return found;
  };
  for (const Day& day : days) {
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    WriteAll(Folder() / "Pacemark.TXT", day.text);
    Session window(Env());
    ASSERT_TRUE(window.StartUp().empty()) << day.what;
    ASSERT_FALSE(window.report_files_pending());
    for (const char* needle : needles) {
      const TextFinder finder(needle);
      // Every line of every listed file, in list order.
      std::vector<Found> expected;
      const std::vector<ListItem>& items = window.items();
      for (std::size_t i = 0; i < items.size(); ++i) {
        const fs::path file = items[i].name.empty() ? fs::path() : ReportPath(Folder(), items[i].name);
        if (file.empty() || !FileExists(file)) continue;
        LineReader reader(file);
        std::string_view text;
        for (int n = 0; reader.Next(text); ++n)
          FindInLine(finder, static_cast<int>(i), n, text,
                     [&](const TextMatch& m) { expected.emplace_back(m.item, m.line, m.column, std::string(m.text)); });
      }
      EXPECT_EQ(find([&](const TextMatchFn& add) { window.FindInDay(finder, add); }), expected)
          << day.what << ", " << needle;
      // The read-only find gives a report listed twice at its last place.
      std::vector<Found> at_last;
      for (const Found& f : expected) {
        const std::string& name = items[static_cast<std::size_t>(std::get<0>(f))].name;
        const auto later = std::find_if(items.begin() + std::get<0>(f) + 1, items.end(),
                                        [&](const ListItem& item) { return item.name == name; });
        if (later == items.end()) at_last.push_back(f);
      }
      Session cli(Env());
      EXPECT_EQ(find([&](const TextMatchFn& add) { EXPECT_TRUE(cli.FindWithoutStartUp(finder, add)); }), at_last)
          << day.what << ", " << needle;
      EXPECT_EQ(cli.items().size(), items.size()) << day.what;
    }
    window.Close();
  }
}

TEST_F(SessionTest, TheViewsZoomIsKeptInItsOwnFile) {
  {
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_EQ(s.view_pixels(), 12);
    EXPECT_FALSE(fs::exists(Folder() / "Exec" / "Pacemark.ZOM"));  // nothing zoomed, nothing written
    s.SetViewPixels(40);
    EXPECT_EQ(s.view_pixels(), 32);
    s.SetViewPixels(18);
    s.Close();
  }
  EXPECT_EQ(ReadAll(Folder() / "Exec" / "Pacemark.ZOM"), "18\r\n");
  Session again(Env());
  ASSERT_TRUE(again.StartUp().empty());
  EXPECT_EQ(again.view_pixels(), 18);
  again.Close();
  for (const char* damaged : {"", "big\r\n", "3\r\n"}) {
    WriteAll(Folder() / "Exec" / "Pacemark.ZOM", damaged);
    Session s(Env());
    ASSERT_TRUE(s.StartUp().empty());
    EXPECT_EQ(s.view_pixels(), std::string(damaged) == "3\r\n" ? 8 : 12) << damaged;
    s.Close();
  }
}

}  // namespace
}  // namespace pm
