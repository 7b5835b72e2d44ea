// pacemark-cli's watch list and its search of the archives, held against a
// plain reading of the same files by a script of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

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

CliRun Command(const std::string& cmd) {
  test::CommandResult r = test::RunCommand(cmd);
  return {r.status, std::move(r.output), std::move(r.errors)};
}

CliRun Cli(const std::vector<std::string>& args) {
  std::string cmd = ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  return Command(cmd);
}

// What the independent reading says the command should print.
std::string Oracle(const std::vector<std::string>& args) {
  const char* source = std::getenv("PACEMARK_SOURCE");
  std::string cmd = "python3 " + ShellQuote(std::string(source ? source : ".") + "/tests/app/watch_oracle.py");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  const CliRun r = Command(cmd);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

const std::string kDay =
    "\f@A1xAqu01 race 1\r\n 1  Golden Charm   ML 3-1\r\n 2  Sea Birdie\r\ntrainer T. Quill\r\n"
    "\f@X1xAqu01 race 1\r\ngolden charm, golden charm\r\nGolden Charmer is no match\r\n"
    "\f@E1xAqu01 race 1\r\n 4  Kings Mark\r\n"
    "\f@B1xAqu01 race 1\r\nGolden Charm in a B report, which is not listed\r\n";

TEST(WatchCli, ThePlacesAreThoseAPlainReadingOfTheFilesFinds) {
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directories(work / "Archive");
  WriteAll(work / "Pacemark.TXT", kDay);
  const fs::path archive = work / "Archive";
  WriteAll(archive / "nov30.ARC",
           "\f@A1xSar01 r\r\n 3  Sea Bird\r\n 5  GOLDEN CHARM\r\n\f@E1xSar01 r\r\n sea bird (IRE) 2nd\r\n"
           "\f@A1xSar01 r\r\n again Sea Bird\r\n");
  WriteAll(archive / "dec05.ARC", "\f@A1xBel02 r\r\nGolden Charm won\r\n\f@X1xBel02 r\r\nnothing here\r\n");
  WriteAll(archive / "empty.ARC", "");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(archive / "nov30.ARC", now - std::chrono::hours(48));
  fs::last_write_time(archive / "dec05.ARC", now - std::chrono::hours(24));
  fs::last_write_time(archive / "empty.ARC", now - std::chrono::hours(72));
  const std::string dir_arg = work.string();

  EXPECT_EQ(Cli({"watch", "list", "--workdir", dir_arg}).out, "");
  // One name in two reports, one in an archive only, one nowhere.
  for (const auto& [name, note] : std::vector<std::pair<std::string, std::string>>{
           {"Golden Charm", "likes it soft"}, {"Sea Bird", "back from Ireland"}, {"Zzyzx", ""}}) {
    const CliRun r = Cli({"watch", "add", name, "--note", note, "--workdir", dir_arg});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(Cli({"watch", "add", std::string(32, 'x'), "--workdir", dir_arg}).status, 2);
  EXPECT_EQ(Cli({"watch", "add", "\u4E2D", "--workdir", dir_arg}).status, 2);  // not in the code page
  EXPECT_EQ(Cli({"watch", "frob", "--workdir", dir_arg}).status, 2);
  const fs::path wch = work / "Exec" / "Pacemark.WCH";
  EXPECT_EQ(ReadAll(wch), "Golden Charm\tlikes it soft\r\nSea Bird\tback from Ireland\r\nZzyzx\t\r\n");
  EXPECT_EQ(Cli({"watch", "list", "--workdir", dir_arg}).out,
            "Golden Charm\tlikes it soft\nSea Bird\tback from Ireland\nZzyzx\t\n");

  // The day: the report files a split of the text makes, as listed.
  const fs::path split = dir / "split";
  fs::create_directories(split);
  const CliRun listing = Cli({"catalogue", (work / "Pacemark.TXT").string(), split.string()});
  ASSERT_EQ(listing.status, 0) << listing.err;
  WriteAll(dir / "listing", listing.out);
  const std::set<std::string> before = FilesIn(work);
  const CliRun day = Cli({"watch", "--workdir", dir_arg});
  EXPECT_EQ(day.status, 0) << day.err;
  EXPECT_EQ(day.out, Oracle({"day", (dir / "listing").string(), split.string(), wch.string()}));
  EXPECT_EQ(day.out, "A1xAqu01\t2\tGolden Charm\tlikes it soft\nX1xAqu01\t2\tGolden Charm\tlikes it soft\n");
  EXPECT_EQ(FilesIn(work), before);  // the watch writes nothing
  EXPECT_EQ(FilesIn(work / "Exec"), std::set<std::string>{"Pacemark.WCH"});
  EXPECT_EQ(ReadAll(work / "Pacemark.TXT"), kDay);

  const CliRun archived = Cli({"watch", "--archives", "--workdir", dir_arg});
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_EQ(archived.out, Oracle({"archives", archive.string(), wch.string()}));
  EXPECT_EQ(archived.out.rfind("dec05.ARC\tA1xBel02\t2\tGolden Charm\t", 0), 0u) << archived.out;  // newest first
  EXPECT_NE(archived.out.find("nov30.ARC\tA1xSar01\t5\tSea Bird\tback from Ireland\n"), std::string::npos)
      << archived.out;  // the report's second part goes on counting its lines

  for (const std::string needle : {"golden charm", "SEA BIRD", "r"}) {
    const CliRun found = Cli({"find", "--archives", needle, "--workdir", dir_arg});
    EXPECT_EQ(found.status, 0) << needle << found.err;
    EXPECT_EQ(found.out, Oracle({"find", archive.string(), needle})) << needle;
  }
  EXPECT_EQ(Cli({"find", "--archives", "zzyzx", "--workdir", dir_arg}).status, 1);

  // Another start reads the list again; a damaged line is told once and
  // skipped, and the next write leaves it out.
  WriteAll(wch, ReadAll(wch) + "no tab here\r\n");
  CliRun listed = Cli({"watch", "list", "--workdir", dir_arg});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "Golden Charm\tlikes it soft\nSea Bird\tback from Ireland\nZzyzx\t\n");
  EXPECT_EQ(listed.err,
            "pacemark-cli: A damaged line of the watch list was skipped (line 4): \"" + wch.string() + "\"\n");
  EXPECT_EQ(Cli({"watch", "remove", "golden charm", "--workdir", dir_arg}).status, 0);
  EXPECT_EQ(Cli({"watch", "remove", "golden charm", "--workdir", dir_arg}).status, 1);
  EXPECT_EQ(ReadAll(wch), "Sea Bird\tback from Ireland\r\nZzyzx\t\r\n");
  // Names in no report of the day: none found.
  EXPECT_EQ(Cli({"watch", "--workdir", dir_arg}).status, 1);

  // A list that cannot be read is 2.
  fs::remove(wch);
  fs::create_directories(wch);
  const CliRun broken = Cli({"watch", "--workdir", dir_arg});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err.rfind("pacemark-cli: ", 0), 0u) << broken.err;
}

// A day still in its data file: the watch decodes it as a start-up does
// and finds the names in the lines its report files would get.
TEST(WatchCli, ADayInItsDataFileIsWatchedAsItsFilesWillRead) {
  TempDir dir;
  const fs::path work = dir / "work";
  const CliRun made = Command(ShellQuote(std::string(PACEMARK_BIN_DIR) + "/make-sample-day") + " " +
                              ShellQuote(work.string()) + " --reports 60");
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* name : {"Golden Charm", "Quiet Arrow", "Absent Horse"})
    ASSERT_EQ(Cli({"watch", "add", name, "--workdir", work.string()}).status, 0);
  const CliRun day = Cli({"watch", "--workdir", work.string()});
  EXPECT_EQ(day.status, 0) << day.err;
  // The same day decoded and split apart, with the program's defaults.
  const fs::path text = dir / "day.txt", split = dir / "split";
  fs::create_directories(split);
  ASSERT_EQ(Cli({"decode", (work / "Data" / "Pacemark.DAT").string(), text.string()}).status, 0);
  const CliRun listing = Cli({"catalogue", text.string(), split.string()});
  ASSERT_EQ(listing.status, 0) << listing.err;
  WriteAll(dir / "listing", listing.out);
  const std::string expected =
      Oracle({"day", (dir / "listing").string(), split.string(), (work / "Exec" / "Pacemark.WCH").string()});
  EXPECT_NE(expected.find("\tQuiet Arrow\t"), std::string::npos);
  EXPECT_EQ(day.out, expected);
}

}  // namespace
}  // namespace pm
