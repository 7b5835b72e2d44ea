// The watch list's file, the whole-word match of its names, and the search
// of the archives, each against what a plain reading of the same bytes gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "find/archive_find.h"
#include "find/day_find.h"
#include "find/watch_list.h"
#include "find/watch_match.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/report_split.h"
#include "store_fixtures.h"
#include "support/faulty_file_layer.h"
#include "support/temp_dir.h"

namespace pm {
namespace {
namespace fs = std::filesystem;
using test::CrLf;
using test::Marker;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// Bare names in a set, so the order in which the directory is walked does not matter. It does not
// look inside subfolders.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The first half sends entries through PutWatchEntry, WriteWatchList and ReadWatchList. The second
// half writes the file by hand, because PutWatchEntry refuses names that the reader must also be
// able to cope with.
TEST(WatchListFile, KeepsItsEntriesAndSkipsWhatIsDamaged) {
  TempDir dir;
  const fs::path file = dir / "Pacemark.WCH";
  EXPECT_TRUE(ReadWatchList(file).entries.empty());  // none yet

  std::vector<WatchEntry> entries;
  ASSERT_TRUE(PutWatchEntry(entries, "Golden Charm", "likes it soft"));
  ASSERT_TRUE(PutWatchEntry(entries, "T. Quill", ""));
  ASSERT_TRUE(PutWatchEntry(entries, "GOLDEN CHARM", "won at Aqueduct"));  // the same name: a new note, same place
  // A name may have 31 bytes but not 32, a note 255 but not 256. A refused call must leave the
  // entries alone: the file checked below has just the three accepted lines.
  EXPECT_FALSE(PutWatchEntry(entries, std::string(32, 'x'), ""));
  EXPECT_FALSE(PutWatchEntry(entries, " Blank", ""));
  EXPECT_FALSE(PutWatchEntry(entries, "Tab\tName", ""));
  EXPECT_FALSE(PutWatchEntry(entries, "Long note", std::string(256, 'n')));
  ASSERT_TRUE(PutWatchEntry(entries, std::string(31, 'x'), std::string(255, 'n')));
  WriteWatchList(file, entries);
  // A line is the name, a tab, the note and CR LF. The tab stands even when the note is empty, as
  // for T. Quill, since a line without one reads back as damaged.
  EXPECT_EQ(ReadAll(file), "GOLDEN CHARM\twon at Aqueduct\r\nT. Quill\t\r\n" + std::string(31, 'x') + "\t" +
                               std::string(255, 'n') + "\r\n");
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"Pacemark.WCH"});  // no temporary file left
  const WatchList back = ReadWatchList(file);
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[0].name, "GOLDEN CHARM");
  EXPECT_EQ(back.entries[0].note, "won at Aqueduct");
  EXPECT_TRUE(back.damaged.empty());

  // Each damaged line is skipped; the good ones around it stay.
  WriteAll(file, CrLf({"Good One\tnote", "no tab at all", "", "\tno name", "Two\ttabs\there", "good one\tagain",
                       std::string(32, 'y') + "\t", "Ctrl\x01name\t", "Last\t"}));
  const WatchList read = ReadWatchList(file);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].name, "Good One");
  EXPECT_EQ(read.entries[1].name, "Last");
  EXPECT_EQ(read.damaged, (std::vector<int>{2, 4, 5, 6, 7, 8}));
  EXPECT_EQ(DamagedWatchLinesMessage(file, read.damaged),
            "Damaged lines of the watch list were skipped (lines 2, 4, 5, 6, 7, 8): \"" + file.string() + "\"");
  EXPECT_EQ(DamagedWatchLinesMessage(file, {}), "");
}

TEST(WatchListFile, AFailedWriteLeavesTheListAsItWas) {
  TempDir dir;
  const fs::path file = dir / "Pacemark.WCH";
  WriteWatchList(file, {{"Kept", "note"}});
  const std::string before = ReadAll(file);
  for (test::FileCall call : {test::FileCall::kWrite, test::FileCall::kSync, test::FileCall::kRename}) {
    // The faulty layer is declared before the scope that installs it, so it is destroyed after
    // that scope ends. Swapped, the installed layer would be gone while still in use. A fresh pair
    // in each pass keeps one failure from carrying over into the next.
    test::FaultyFileLayer faulty;
    faulty.FailAt(call, 1, ENOSPC);
    ScopedFileLayer scoped(faulty);
    EXPECT_THROW(WriteWatchList(file, {{"New", ""}}), FileError) << test::FileCallName(call);
    EXPECT_EQ(ReadAll(file), before) << test::FileCallName(call);
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"Pacemark.WCH"}) << test::FileCallName(call);
  }
}

// The places a plain search gives: every case-folded occurrence whose ends
// touch no letter or digit where the name has one.
std::vector<std::pair<std::size_t, std::size_t>> PlainPlaces(const std::vector<std::string>& names,
                                                             const std::string& line) {
  // Folding swaps one byte for one byte, so a column in the folded line is the same column in the
  // line as given.
  auto fold = [](std::string s) {
    for (char& c : s) c = static_cast<char>(FoldCp437(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string l = fold(line);
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string name = fold(names[n]);
    // The search resumes one byte on, not behind the match. In "ab ab a" the name "ab a" first
    // turns up at 0 and is turned down because a "b" follows it; the good place at 3 overlaps that
    // one and would be missed if the search resumed at 4.
    for (std::size_t at = l.find(name); at != std::string::npos; at = l.find(name, at + 1)) {
      // An end of the name is held to a word boundary only if its own byte there is a word byte.
      // "(IRE)" in "Sea Bird(IRE)x" counts at column 8 despite the "d" before and the "x" after.
      // Names must not be empty, since front() and back() need a byte.
      const bool start_ok = !IsWordByte(static_cast<unsigned char>(name.front())) || at == 0 ||
                            !IsWordByte(static_cast<unsigned char>(l[at - 1]));
      const std::size_t end = at + name.size();
      const bool end_ok = !IsWordByte(static_cast<unsigned char>(name.back())) || end == l.size() ||
                          !IsWordByte(static_cast<unsigned char>(l[end]));
      if (start_ok && end_ok) out.emplace_back(at, n);
    }
  }
  // The places were gathered name by name; sorting puts them by column, then by name index, which
  // is the order Scan is expected to report.
  std::sort(out.begin(), out.end());
  return out;
}

// Scan hands over the name's index first and the column second; the pair is turned round to
// compare with PlainPlaces. The result is left unsorted so that the order of the calls is tested
// too.
std::vector<std::pair<std::size_t, std::size_t>> MatcherPlaces(const WatchMatcher& m, const std::string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  m.Scan(line, [&](std::size_t n, std::size_t column) { out.emplace_back(column, n); });
  return out;
}

TEST(WatchMatch, WholeWordsIgnoringCase) {
  // The cases below refer to these names by index, so a new name belongs at the end. The literal
  // with \x80 is split because the "a" after it would otherwise be read as a further hex digit.
  const std::vector<std::string> names = {"Golden Charm",
                                          "Charm",
                                          "Al",
                                          "\x80"
                                          "ard",
                                          "O'Day",
                                          "(IRE)"};
  const WatchMatcher m(names);
  struct Case {
    std::string line;
    std::vector<std::pair<std::size_t, std::size_t>> places;  // column, name
  } cases[] = {
      {" 8 Golden Charm  g 88", {{3, 0}, {10, 1}}},
      {"GOLDEN CHARMER", {}},                  // no word end
      {"golden charm", {{0, 0}, {7, 1}}},      // at both ends of the line
      {"Al Alpha al-Sadd", {{0, 2}, {9, 2}}},  // "Al" alone and before a hyphen
      {"\x87"
       "ARD and \x80"
       "ard",
       {{0, 3}, {9, 3}}},  // C-cedilla in either case
      {"xo'day O'DAY", {{7, 4}}},
      {"Sea Bird(IRE)x", {{8, 5}}},  // no letter to keep apart at its ends
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatcherPlaces(m, c.line), c.places) << c.line;
    EXPECT_EQ(MatcherPlaces(m, c.line), PlainPlaces(names, c.line)) << c.line;
    // MayMatch is a quick test that may say yes too often but must not miss a line that has a
    // place. "GOLDEN CHARMER" holds the name's bytes without a word end, so it gets a yes although
    // Scan reports nothing.
    EXPECT_EQ(m.MayMatch(c.line), !c.places.empty() || c.line == "GOLDEN CHARMER") << c.line;
  }
  // Random lines over a small alphabet, names that end inside each other.
  const std::vector<std::string> nested = {"abab", "bab", "b", "ab a", "aa"};
  const WatchMatcher n(nested);
  // The fixed seed gives the same lines on each run, so a failure can be repeated. The small
  // alphabet makes matches, overlaps and word ends frequent in lines of 0 to 39 bytes.
  std::mt19937 random(27);
  const std::string alphabet = "abAB .";
  for (int round = 0; round < 2000; ++round) {
    std::string line(random() % 40, ' ');
    for (char& ch : line) ch = alphabet[random() % alphabet.size()];
    ASSERT_EQ(MatcherPlaces(n, line), PlainPlaces(nested, line)) << line;
  }
  EXPECT_TRUE(WatchMatcher({}).empty());
}

// An archive's reports as its own split into files gives them: the oracle
// for every search of the archives.
struct SplitLine {
  std::string report;
  // Counted from 0 within the report, not within the archive.
  int line;
  std::string text;
  bool operator==(const SplitLine&) const = default;
};
std::vector<SplitLine> LinesOfTheSplit(const fs::path& archive, const fs::path& scratch,
                                       const std::function<bool(const std::string&)>& wanted) {
  // The scratch folder is emptied first so that report files of the archive split before cannot be
  // read as this one's. It must be a folder that holds nothing else.
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::vector<std::string> registry;
  SplitReportFile(archive, scratch, registry);
  std::vector<SplitLine> out;
  // Results come report by report in the registry's order, and by line within each report; the
  // comparisons with Found depend on that order.
  for (const std::string& name : registry) {
    LineReader reader(ReportPath(scratch, name));
    std::string line;
    for (int n = 0; reader.Next(line); ++n)
      if (wanted(line)) out.push_back({name, n, line});
  }
  return out;
}

std::vector<SplitLine> Found(const ArchiveFound& f) {
  std::vector<SplitLine> out;
  // A found line names its report by an index into the registry of the same ArchiveFound, so the
  // two must be read together.
  for (const ArchiveLine& l : f.lines) out.push_back({f.registry[l.report], l.line, l.text});
  return out;
}

TEST(ArchiveSearch, FindsWhatTheArchivesSplitIntoFilesHoldNewestFirst) {
  TempDir dir;
  const fs::path folder = dir / "Archive";
  fs::create_directories(folder);
  // A report named again later, a line longer than a piece read at once,
  // a marker that only stands in a line, CR alone, and a 0x1A that ends
  // the text before lines that would match.
  const std::string long_line = std::string(300 * 1024, '-') + " Golden Charm";
  // A CR inside a line is dropped in reading, so "golden CHARM\rx" becomes "golden CHARMx": the
  // text search finds it, the watch does not, as the name no longer ends at a word end. "Golden
  // Charmer" in new.ARC parts the two searches in the same way.
  const std::vector<std::pair<std::string, std::string>> archives = {
      {"old.ARC", CrLf({Marker("A1xAqu01"), " 1 Golden Charm", Marker("E1xAqu01"), "golden CHARM\rx", "line"})},
      {"mid.ARC",
       CrLf({"before any report: Golden Charm", Marker("A1xAqu01"), "1", Marker("A1xTam01"), long_line,
             "2 Golden Charm", Marker("A1xAqu01"), "3 golden charm again", "x @A1xNot01 y", "GOLDEN CHARM"})},
      {"new.ARC", CrLf({Marker("X1xSar01"), "Golden Charmer",
                        "\x1A"
                        "Golden Charm after the end"})},
      {"none.ARC", CrLf({Marker("A1xAqu09"), "nothing"})},
  };
  auto t = fs::file_time_type::clock::now();
  for (std::size_t i = 0; i < archives.size(); ++i) {
    WriteAll(folder / archives[i].first, archives[i].second);
    // With four archives the ages are 96, 72, 48 and 24 hours. none.ARC is then set back from 24
    // to 72, which leaves new.ARC the newest at 48 and ties none.ARC with mid.ARC. Both times
    // derive from the one t, so the tie is exact.
    fs::last_write_time(folder / archives[i].first, t - std::chrono::hours(24 * (archives.size() - i)));
  }
  fs::last_write_time(folder / "none.ARC", t - std::chrono::hours(24 * 3));  // the same time as mid: by name
  // Neither this file nor the folder made next may be listed: one has the wrong ending, the other
  // has an archive's name but is no file.
  WriteAll(folder / "bad name.ARC.x", "not an archive name");
  fs::create_directories(folder / "folder.ARC");

  const std::vector<ArchiveFile> listed = ListArchives(folder);
  std::vector<std::string> names;
  for (const ArchiveFile& a : listed) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"new.ARC", "mid.ARC", "none.ARC", "old.ARC"}));
  EXPECT_TRUE(ListArchives(dir / "no such folder").empty());

  const TextFinder finder("golden charm");
  std::vector<std::size_t> order;
  // The callback is called for an archive without a match too, such as none.ARC here, so order
  // gets four entries. The callbacks share order and the split folder without a lock, so this
  // relies on their not overlapping.
  FindInArchives(listed, finder, [&](std::size_t i, const ArchiveFound& f) {
    order.push_back(i);
    EXPECT_EQ(f.failure, "");
    EXPECT_EQ(Found(f), LinesOfTheSplit(listed[i].path, dir / "split",
                                        [&](const std::string& line) { return finder.Matches(line); }))
        << listed[i].name;
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));

  const WatchMatcher matcher({"Golden Charm", "Nothing"});
  order.clear();
  WatchInArchives(listed, matcher, [&](std::size_t i, const ArchiveFound& f) {
    order.push_back(i);
    EXPECT_EQ(Found(f), LinesOfTheSplit(listed[i].path, dir / "split",
                                        [&](const std::string& line) {
                                          // These names must stay the same as the matcher's above.
                                          // "Nothing" gives none.ARC a match in this search.
                                          return !PlainPlaces({"Golden Charm", "Nothing"}, line).empty();
                                        }))
        << listed[i].name;
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));

  // A report as the archive holds it, its parts together.
  EXPECT_EQ(ArchiveReportLines(folder / "mid.ARC", "A1xAqu01"),
            (std::vector<std::string>{Marker("A1xAqu01"), "1", Marker("A1xAqu01"), "3 golden charm again",
                                      "x @A1xNot01 y", "GOLDEN CHARM"}));
  EXPECT_TRUE(ArchiveReportLines(folder / "mid.ARC", "A1xZzz01").empty());
}

// Many archives, more than are ever held at once, each handed over once
// and in order.
TEST(ArchiveSearch, ManyArchivesComeInTheirOrder) {
  TempDir dir;
  std::vector<ArchiveFile> archives;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "d" + std::to_string(i) + ".ARC";
    WriteAll(dir / name, CrLf({Marker("A1xAqu01"), "day " + std::to_string(i) + " Golden Charm"}));
    // The list is built by hand, not by ListArchives, so the order expected is that of the vector.
    // Sorted by name, d10.ARC would come before d2.ARC.
    archives.push_back({dir / name, name});
  }
  std::vector<std::size_t> order;
  FindInArchives(archives, TextFinder("golden charm"), [&](std::size_t i, const ArchiveFound& f) {
    order.push_back(i);
    // A failed ASSERT leaves only this callback, not the test, but that is enough to keep lines[0]
    // from being read in an empty vector.
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0].text, "day " + std::to_string(i) + " Golden Charm");
  });
  ASSERT_EQ(order.size(), archives.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // One that went missing is told and passed over.
  fs::remove(dir / "d7.ARC");
  int failures = 0;
  // The list still names d7.ARC, so its callback comes with the failure text filled in. A total of
  // one failure shows that the other 59 archives were searched without one.
  FindInArchives(archives, TextFinder("golden charm"), [&](std::size_t i, const ArchiveFound& f) {
    if (i == 7) {
      EXPECT_NE(f.failure.find("File not found"), std::string::npos) << f.failure;
    }
    failures += !f.failure.empty();
  });
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace pm
