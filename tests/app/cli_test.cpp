// pacemark-cli as a script sees it: its output, its files and its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "print/pcl_writer.h"
#include "store/data_file.h"
#include "store/files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {
namespace fs = std::filesystem;
using test::ReadAll;
using test::ShellQuote;
using test::TempDir;
using test::WriteAll;

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

CliRun Cli(const std::vector<std::string>& args) {
  std::string cmd = ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  test::CommandResult r = test::RunCommand(cmd);
  return {r.status, std::move(r.output), std::move(r.errors)};
}

TEST(Cli, DateLabelsAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"date", "0"}, 0, "Wed 28-Nov-1973\n"},
      {{"date", "1"}, 0, "Thu 29-Nov-1973\n"},
      {{"date", "65535"}, 0, "Thu 03-May-2153\n"},
      {{"date", "65536"}, 2, ""},
      {{"date"}, 2, ""},
      {{"frobnicate"}, 2, ""},
      {{"decode", "x", "y", "--bogus"}, 2, ""},
  };
  for (const auto& c : cases) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    if (c.status == 2) {
      EXPECT_NE(r.err.find("usage: pacemark-cli"), std::string::npos);
    }
  }
}

// The usual command-line conventions: help and version answer on standard
// output with status 0, a command explains itself, "--opt=value" is "--opt
// value", and "--" ends the options so a file may start with a dash.
TEST(Cli, FollowsTheCommandLineConventions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_has;
  } cases[] = {
      {{"--help"}, 0, "reprice"},
      {{"-h"}, 0, "Subcommands:"},
      {{"--version"}, 0, "pacemark-cli " PACEMARK_VERSION "\n"},
      {{"decode", "--help"}, 0, "--id XXXX"},
      {{"print", "--help"}, 0, "--stamp"},
      {{"date", "--", "1"}, 0, "Thu 29-Nov-1973\n"},
      {{"date", "--bogus=1", "1"}, 2, ""},
      {{"decode", "x", "y", "--id=AB"}, 2, ""},  // the value is checked as with a blank
  };
  for (const auto& c : cases) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.args[0] << ": " << r.out;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    }
  }

  TempDir dir;
  std::string dat(kDataBlockSize, '\0');
  dat[0] = 1;
  dat[2] = 2;  // day 2
  std::string text = "\x01xxxx\r\n";
  text.resize(kDataBlockSize, ' ');
  for (char c : text) dat.push_back(static_cast<char>(TransformByte(static_cast<unsigned char>(c))));
  WriteAll(dir / "-day.DAT", dat);
  fs::path txt = dir / "day.TXT";
  // A file name that starts with a dash, given relative to the folder.
  std::string cmd = "cd " + ShellQuote(dir.path().string()) + " && " +
                    ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli") + " decode --id=Q7#z -- -day.DAT " +
                    ShellQuote(txt.string());
  test::CommandResult run = test::RunCommand(cmd);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "Fri 30-Nov-1973\n");
  EXPECT_EQ(ReadAll(txt).substr(0, 7), "Q7#zx\r\n");
}

// The window program reads no arguments of its own but these two, and
// answers them before it needs a display.
TEST(Cli, TheWindowProgramAnswersHelpAndVersionWithoutADisplay) {
  const std::string program = ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark");
  const std::string no_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  test::CommandResult version = test::RunCommand(no_display + program + " --version");
  EXPECT_EQ(version.status, 0) << version.errors;
  EXPECT_EQ(version.output, "pacemark " PACEMARK_VERSION "\n");
  test::CommandResult help = test::RunCommand(no_display + program + " --help");
  EXPECT_EQ(help.status, 0) << help.errors;
  EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
}

TEST(Cli, DecodeIsByteExactAcrossBlockEndsAndFailuresSayWhy) {
  TempDir dir;
  // Two blocks; an identifier field starts at the last byte of block 1.
  std::string text(2 * kDataBlockSize, 'x');
  text[kDataBlockSize - 1] = '\x01';
  std::string dat(kDataBlockSize, '\0');
  dat[0] = 2;
  dat[2] = 1;  // day 1
  for (char c : text) dat.push_back(static_cast<char>(TransformByte(static_cast<unsigned char>(c))));
  WriteAll(dir / "Pacemark.DAT", dat);

  CliRun r = Cli({"decode", (dir / "Pacemark.DAT").string(), (dir / "Pacemark.TXT").string(), "--id", "AB12"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Thu 29-Nov-1973\n");
  std::string expect = text;
  expect.replace(kDataBlockSize - 1, 4, "AB12");
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), expect);

  CliRun missing = Cli({"decode", (dir / "none.DAT").string(), (dir / "out.TXT").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "pacemark-cli: File not found: \"" + (dir / "none.DAT").string() + "\"\n");
  EXPECT_TRUE(missing.out.empty());
}

TEST(Cli, CatalogueListsAndWritesTheReportFiles) {
  TempDir dir;
  fs::create_directories(dir / "day");
  WriteAll(dir / "day.txt", "\f@A1xTam01\r\nodds\r\n\f@X1xTam01\r\nmain\r\n\f@E1xDel01\r\ne\r\n");
  CliRun r = Cli({"catalogue", (dir / "day.txt").string(), (dir / "day").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expect;
  expect += "0\t1\tE1xDel01\n";
  for (int i = 1; i < 15; ++i) expect += std::to_string(i) + "\t0\t\n";
  expect += "15\t1\tA1xTam01\n";
  for (int i = 16; i < 30; ++i) expect += std::to_string(i) + "\t0\t\n";
  expect += "30\t0\tX1xTam01\n";
  for (int i = 31; i < 45; ++i) expect += std::to_string(i) + "\t0\t\n";
  expect += "selected 0\n";
  EXPECT_EQ(r.out, expect);
  EXPECT_EQ(ReadAll(dir / "day" / "A1xTam01"), "\f@A1xTam01\r\nodds\r\n");
  EXPECT_EQ(ReadAll(dir / "day" / "A1~Tam01"), "\f@A1xTam01\r\nodds\r\n");
  EXPECT_FALSE(fs::exists(dir / "day" / "Pacemark.TXT"));
}

TEST(Cli, RepriceAndPclWorkOnTheirFiles) {
  TempDir dir;
  std::string header(69, ' ');
  header += "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4  ";
  auto row = [](const char* a, const char* b) {
    std::string l(69, ' ');
    l += a;
    l += ' ';
    l += b;
    l += "  ";
    return l;
  };
  WriteAll(dir / "A1", header + "\r\n" + row(" 1.0", " 1.0") + "\r\n" + row(" 4.0", " 4.0") + "\r\nend\r\n");
  CliRun r = Cli({"reprice", (dir / "A1").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadAll(dir / "A1"), header + "\r\n" + row("  .4", "  .4") + "\r\n" + row(" 2.5", " 2.5") + "\r\nend\r\n");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "A1") << e.path();  // no work file left behind
  // A link planted where the work file goes is not written through, and the
  // report stays a file of its own.
  WriteAll(dir / "victim", "the victim's");
  fs::create_symlink(dir / "victim", dir / ".A1.reprice~");
  r = Cli({"reprice", (dir / "A1").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(dir / "victim"), "the victim's");
  EXPECT_FALSE(fs::is_symlink(dir / "A1"));
  EXPECT_FALSE(fs::exists(dir / ".A1.reprice~"));
  fs::remove(dir / "victim");

  WriteAll(dir / "p.prn", "A\r\n\r\nB");
  r = Cli({"pcl", (dir / "p.prn").string(), (dir / "p.pcl").string(), "--layout", "J"});
  ASSERT_EQ(r.status, 0) << r.err;
  PclPrintFile(dir / "p.prn", dir / "expect.pcl", 'J', false, false);
  EXPECT_EQ(ReadAll(dir / "p.pcl"), ReadAll(dir / "expect.pcl"));
}

// pcl killed at any moment of a long stream: its target is the old file or
// the new one whole, never a part.
TEST(Cli, AKilledPclKeepsTheOldTarget) {
  TempDir dir;
  const fs::path prn = dir / "day.prn", target = dir / "day.pcl";
  ASSERT_EQ(std::system((ShellQuote(std::string(PACEMARK_BIN_DIR) + "/make-sample-day") + " --text " +
                         ShellQuote(prn.string()) + " --reports 3000")
                            .c_str()),
            0);
  PclPrintFile(prn, dir / "expect.pcl", 'J', false, false);
  const std::string expect = ReadAll(dir / "expect.pcl");
  fs::remove(dir / "expect.pcl");
  int old_kept = 0, new_whole = 0;
  const std::string run = ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli") + " pcl " +
                          ShellQuote(prn.string()) + " " + ShellQuote(target.string()) + " --layout J";
  // Killed at moments across the first 60 ms, and then, last, let run to
  // its end (on a loaded machine no killed run may have got that far).
  for (int micros = 0; micros <= 62000; micros += 2000) {
    WriteAll(target, "the old stream");
    const bool last = micros > 60000;
    test::RunCommand("sh -c " + ShellQuote(last ? run
                                                : run + " & p=$!; sleep " + std::to_string(micros / 1e6) +
                                                      "; kill -9 $p 2>/dev/null; wait $p"));
    const std::string left = ReadAll(target);
    if (left == "the old stream") {
      EXPECT_FALSE(last) << "the run let finish left the old stream";
      ++old_kept;
    } else {
      EXPECT_TRUE(left == expect) << "killed after " << micros << " us: " << left.size() << " bytes of "
                                  << expect.size();
      ++new_whole;
    }
  }
  // Some kills came in the middle, and a run that ended wrote it whole.
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_whole, 0);
}

// The regular files directly in `dir`.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

TEST(Cli, ListRunsStartAndCloseAndSaysOneLineAtMost) {
  TempDir dir;
  const std::string tool = std::string(PACEMARK_BIN_DIR) + "/make-sample-day ";
  const fs::path work = dir / "work";
  ASSERT_EQ(std::system((tool + ShellQuote(work.string())).c_str()), 0);
  ASSERT_EQ(std::system((tool + "--text " + ShellQuote((dir / "day.txt").string())).c_str()), 0);

  CliRun r = Cli({"list", "--workdir", work.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("0\t1\t"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 11), "selected 0\n");
  // Closed again: every report folded back whole (E reports from their
  // twins), the lines before the first report gone, no report file left.
  const std::string day = ReadAll(dir / "day.txt");
  EXPECT_EQ(ReadAll(work / "Pacemark.TXT"), day.substr(day.find("\f@")));
  // The folder's lock file stays: it is the one every run locks.
  EXPECT_EQ(FilesIn(work), (std::set<std::string>{"DuzaDump.LST", "Pacemark.LCK", "Pacemark.TXT"}));

  // A data file shorter than its header says is a warning: the day is
  // listed and printed from what was decoded, and the status says done.
  const std::string dat = ReadAll(work / "Data" / "Pacemark.DAT");
  WriteAll(work / "Data" / "Pacemark.DAT", dat.substr(0, 3 * kDataBlockSize));
  r = Cli({"list", "--workdir", work.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("pacemark-cli: Data file is shorter than its header says", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  r = Cli({"print", "--workdir", work.string(), "--mode", "4", "--stamp", "4 14:05:09", "--output",
           (dir / "day.pcl").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(fs::file_size(dir / "day.pcl"), 0u);

  // A start-up step and a close step that both fail: one line, the first.
  const fs::path broken = dir / "broken";
  fs::create_directories(broken / "Exec" / "Pacemark.OPT");  // a folder where the settings file goes
  for (const char* command : {"list", "print"}) {
    r = Cli({command, "--workdir", broken.string()});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err.rfind("pacemark-cli: ", 0), 0u) << command << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << command << ": " << r.err;
  }
}

// The folder's lock is held (as another Pacemark holds it): every command
// that works on the folder is refused at once and touches nothing.
TEST(Cli, AFolderInUseIsRefusedAndLeftAlone) {
  TempDir dir;
  const fs::path work = dir / "work";
  const std::string tool = std::string(PACEMARK_BIN_DIR) + "/make-sample-day ";
  ASSERT_EQ(std::system((tool + ShellQuote(work.string())).c_str()), 0);
  const int fd = ::open((work / "Pacemark.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const std::set<std::string> before = FilesIn(work);
  const std::vector<std::vector<std::string>> commands = {
      {"list", "--workdir", work.string()},
      {"print", "--workdir", work.string(), "--mode", "4", "--output", (dir / "out.pcl").string()}};
  for (const auto& command : commands) {
    CliRun r = Cli(command);
    EXPECT_EQ(r.status, 1) << command[0];
    EXPECT_EQ(r.err, "pacemark-cli: the working folder " + work.string() + " is in use by another Pacemark\n")
        << command[0];
    EXPECT_EQ(r.out, "") << command[0];
    EXPECT_EQ(FilesIn(work), before) << command[0];
    EXPECT_FALSE(fs::exists(work / "Exec" / "Pacemark.OPT")) << command[0];
    EXPECT_FALSE(fs::exists(dir / "out.pcl")) << command[0];
  }
  ::close(fd);  // released: the next run goes ahead
  EXPECT_EQ(Cli({"list", "--workdir", work.string()}).status, 0);
}

// find only reads: a folder in use is refused all the same, also when its
// lock file was deleted under the holder, and find makes no lock file of
// its own.
TEST(Cli, FindRefusesAFolderInUseWithoutMakingTheLockFile) {
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directories(work);
  WriteAll(work / "Pacemark.TXT", "\f@A1xTam01\r\nTampa A\r\n");
  const int fd = ::open((work / "Pacemark.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const int folder = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  for (const bool lock_file_deleted : {false, true}) {
    if (lock_file_deleted) fs::remove(work / "Pacemark.LCK");
    CliRun r = Cli({"find", "--workdir", work.string(), "Tampa"});
    EXPECT_EQ(r.status, 2) << lock_file_deleted;
    EXPECT_EQ(r.err, "pacemark-cli: the working folder " + work.string() + " is in use by another Pacemark\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fs::exists(work / "Pacemark.LCK"), !lock_file_deleted);
  }
  ::close(fd);
  ::close(folder);
  CliRun r = Cli({"find", "--workdir", work.string(), "Tampa"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "A1xTam01\t2\tTampa A\n");
  EXPECT_FALSE(fs::exists(work / "Pacemark.LCK"));
  // A folder that is not there is found empty, and stays not there.
  r = Cli({"find", "--workdir", (dir / "none").string(), "Tampa"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// A small day of three reports laid out as text in a working folder.
void LayDay(const fs::path& work) {
  fs::create_directories(work);
  WriteAll(work / "Pacemark.TXT", "\f@A1xTam01\r\nTampa A\r\n\f@E1xTam01\r\nTampa E\r\n\f@A1xDel01\r\nDelaware A\r\n");
}

// A report file that a refused close left, changed: list does not write
// over it but sets it apart, says where on standard error, and lists the day.
TEST(Cli, ListKeepsAChangedReportFileALastRunLeft) {
  TempDir dir;
  const fs::path work = dir / "work";
  LayDay(work);
  WriteAll(work / "A1xTam01", "\f@A1xTam01\r\nTampa A, edited\r\n");
  WriteAll(work / "A1~Del01", "\f@A1xDel01\r\nDelaware A\r\n");  // as the split writes it: no need to keep
  CliRun r = Cli({"list", "--workdir", work.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "pacemark-cli: These report files, left by the last run, differ from Pacemark.TXT and were moved to " +
                (work / "Kept reports 1").string() + " so that the new split does not write over them: A1xTam01.\n");
  EXPECT_EQ(ReadAll(work / "Kept reports 1" / "A1xTam01"), "\f@A1xTam01\r\nTampa A, edited\r\n");
  EXPECT_NE(r.out.find("A1xTam01"), std::string::npos);
  EXPECT_EQ(ReadAll(work / "Pacemark.TXT"),
            "\f@A1xTam01\r\nTampa A\r\n\f@E1xTam01\r\nTampa E\r\n\f@A1xDel01\r\nDelaware A\r\n");
  EXPECT_FALSE(fs::exists(work / "A1~Del01"));
}

// Links to a file outside and pipes where list writes: the outside file is
// untouched, nothing waits, and every report is still there afterwards.
TEST(Cli, ListNeverWritesThroughALinkNorWaitsOnAPipe) {
  TempDir dir;
  const fs::path work = dir / "work";
  const fs::path outside = dir / "outside";
  struct Plant {
    const char* name;
    bool pipe;
    int status;  // list's exit status
  } plants[] = {
      {"A1xTam01", false, 0},     {"E1~Tam01", false, 0},     {"Help/A-Report.HLP", false, 0},
      {"DuzaDump.LST", false, 0}, {"Pacemark.LCK", false, 0}, {"Help/E-Report.HLP", true, 0},
      {"DuzaDump.LST", true, 0},  {"A1xDel01", true, 1},      {"Pacemark.LCK", true, 1},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(std::string(p.pipe ? "pipe " : "link ") + p.name);
    fs::remove_all(work);
    fs::remove(outside);
    LayDay(work);
    fs::create_directories(work / "Help");
    if (p.pipe) {
      ASSERT_EQ(::mkfifo((work / p.name).c_str(), 0644), 0);
    } else {
      // The lock file's link dangles: its target must not be made.
      if (std::string(p.name) != "Pacemark.LCK") WriteAll(outside, "the victim's");
      fs::create_symlink(outside, work / p.name);
    }
    test::CommandResult r =
        test::RunCommand("timeout 20 " + ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli") +
                         " list --workdir " + ShellQuote(work.string()));
    EXPECT_EQ(r.status, p.status) << r.errors;
    if (p.status != 0) {
      EXPECT_NE(r.errors.find("Not a regular file"), std::string::npos) << r.errors;
    }
    if (p.pipe || std::string(p.name) == "Pacemark.LCK") {
      EXPECT_FALSE(fs::exists(outside));
    } else {
      EXPECT_EQ(ReadAll(outside), "the victim's");
    }
    const std::string text = ReadAll(work / "Pacemark.TXT");
    for (const char* report : {"Tampa A", "Tampa E", "Delaware A"}) EXPECT_NE(text.find(report), std::string::npos);
  }
}

// A lock that cannot be taken for another reason than another run's: the
// command stops, names the lock file and the reason, and writes nothing.
TEST(Cli, ALockFileThatCannotBeOpenedStopsTheCommand) {
  TempDir dir;
  const fs::path work = dir / "work";
  LayDay(work);
  for (const char* sub : {"Exec", "Data", "Help", "Archive"}) fs::create_directories(work / sub);
  fs::create_directory(work / "Pacemark.LCK");  // a folder: no user, root included, can open it for writing
  CliRun r = Cli({"list", "--workdir", work.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pacemark-cli: Cannot create file \"" + (work / "Pacemark.LCK").string() + "\". File access denied\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FilesIn(work), (std::set<std::string>{"Pacemark.TXT"}));
  EXPECT_TRUE(fs::is_empty(work / "Exec"));
  EXPECT_TRUE(fs::is_empty(work / "Help"));

  // Another user's lock file, which we may not open: the same refusal, run
  // as an unprivileged user when the test runs as root.
  fs::remove(work / "Pacemark.LCK");
  WriteAll(work / "Pacemark.LCK", "");
  fs::permissions(work / "Pacemark.LCK", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string as_user;
  std::string program = std::string(PACEMARK_BIN_DIR) + "/pacemark-cli";
  if (::geteuid() == 0) {
    // A copy the user may run, wherever the build folder is.
    fs::copy_file(program, dir / "pacemark-cli");
    program = (dir / "pacemark-cli").string();
    // The folders open to the user; the lock file stays root's.
    for (const fs::path& p : {dir.path(), work, work / "Exec", work / "Data", work / "Help", work / "Archive"})
      fs::permissions(p, fs::perms::all);
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  test::CommandResult u =
      test::RunCommand(as_user + ShellQuote(program) + " list --workdir " + ShellQuote(work.string()));
  EXPECT_EQ(u.status, 1);
  EXPECT_EQ(u.errors,
            "pacemark-cli: Cannot create file \"" + (work / "Pacemark.LCK").string() + "\". File access denied\n");
  EXPECT_EQ(FilesIn(work), (std::set<std::string>{"Pacemark.LCK", "Pacemark.TXT"}));
  EXPECT_TRUE(fs::is_empty(work / "Exec"));
}

// Neither HOME nor USERPROFILE: refused, naming both, and nothing is made
// in the folder the command was started in.
TEST(Cli, NoProfileIsRefusedNamingBothVariables) {
  TempDir dir;
  test::CommandResult r = test::RunCommand("cd " + ShellQuote(dir.path().string()) + " && env -u HOME -u USERPROFILE " +
                                           ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli") + " list");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "pacemark-cli: Neither HOME nor USERPROFILE is set: there is no profile folder to keep the working folder "
            "in.\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// find as grep: NAME<TAB>LINE<TAB>text per matching line of the listed
// reports in list order, the text in UTF-8, status 0 on a match and 1 on
// none; the folder is left as it was.
TEST(Cli, FindPrintsTheMatchingLinesOfTheListedReports) {
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directories(work);
  const std::string text =
      "\f@B1xSAx01\r\nGolden Charm in a B report, not listed\r\n"
      "\f@A1xSAx01\r\n 1  Golden Charm   ML 3-1\r\n\xC9\xCD\xCD\xCD\xBB box\r\nGARCON \x80"
      "A VA?\r\n"
      "\f@A1xTam01\r\n 4  golden charmer\r\nthe last line: GOLDEN CHARM\r\n";
  WriteAll(work / "Pacemark.TXT", text);
  struct Case {
    std::string find;
    int status;
    std::string out;
  } cases[] = {
      {"GOLDEN charm", 0,
       "A1xSAx01\t2\t 1  Golden Charm   ML 3-1\nA1xTam01\t2\t 4  golden charmer\n"
       "A1xTam01\t3\tthe last line: GOLDEN CHARM\n"},
      {"\u2554\u2550\u2550", 0, "A1xSAx01\t3\t\u2554\u2550\u2550\u2550\u2557 box\n"},  // box characters
      {"\u00E7a va", 0, "A1xSAx01\t4\tGARCON \u00C7A VA?\n"},                          // c-cedilla's capital
      {"in a B report", 1, ""},                                                        // not listed
      {"Golden  Charm", 1, ""},
      {"\u4E2D", 1, ""},  // no such character in the code page: it cannot match the "?" it would become
      {"last line: golden charm", 0, "A1xTam01\t3\tthe last line: GOLDEN CHARM\n"},
  };
  for (const auto& c : cases) {
    CliRun r = Cli({"find", "--workdir", work.string(), c.find});
    EXPECT_EQ(r.status, c.status) << c.find << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.find;
    EXPECT_EQ(r.err, "") << c.find;
  }
  EXPECT_EQ(ReadAll(work / "Pacemark.TXT"), text);
  // Finding writes nothing, not even the lock file or a folder.
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(work)) entries.insert(e.path().filename().string());
  EXPECT_EQ(entries, (std::set<std::string>{"Pacemark.TXT"}));

  // A folder that cannot be read is 2, as grep's trouble is; so is no text.
  fs::create_directories(dir / "broken" / "Exec" / "Pacemark.OPT");
  CliRun r = Cli({"find", "--workdir", (dir / "broken").string(), "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("pacemark-cli: ", 0), 0u) << r.err;
  EXPECT_EQ(Cli({"find", "--workdir", work.string(), ""}).status, 2);
}

}  // namespace
}  // namespace pm
