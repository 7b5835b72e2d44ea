// Every step of a join, a split, a start that reads the day ahead, an
// archive save or load and a settings read or write made to fail in turn,
// reads included, through the file layer; and the power cut before each
// change of a file in turn. Whatever failed, the next start holds every
// report, either the day as it was or as the step would have left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/day_prefetch.h"
#include "app/session.h"
#include "store/data_file.h"
#include "store/file_layer.h"
#include "store/settings.h"
#include "support/faulty_file_layer.h"
#include "support/power_cut_layer.h"
#include "support/temp_dir.h"

namespace pm {
namespace {
namespace fs = std::filesystem;
using test::FaultyFileLayer;
using test::FileCall;
using test::PowerCutLayer;

// Six reports, an E report with performance lines among them, and enough
// lines that the join writes several chunks.
std::string TrialDay() {
  std::string t = "before the first report\r\n";
  const char* names[] = {"A1xTam01", "E1xTam01", "X1xTam01", "B1xTam01", "A1xDel01", "E2xDel01"};
  for (const char* name : names) {
    t += std::string("\f@") + name + "\r\n";
    if (name[0] == 'E') {
      t += "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\n";
      for (int i = 0; i < 12; ++i) {
        std::string line(70, ' ');
        line.replace(0, 6, "perf " + std::to_string(i % 10));
        line[41] = '\xB3';
        line[63] = '\xB3';
        t += line + "\r\n";
      }
      t += "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\r\n";
    }
    for (int i = 0; i < 600; ++i) t += std::string(name) + " line " + std::to_string(i) + std::string(60, '.') + "\r\n";
  }
  return t;
}

// The trial day as the data file that brings it, in whole 4096-byte blocks.
std::string TrialDataFile() {
  std::string text = TrialDay();
  while (text.size() % kDataBlockSize != 0) text += ' ';
  std::string out(kDataBlockSize, '\0');
  const std::size_t blocks = text.size() / kDataBlockSize;
  out[0] = static_cast<char>(blocks & 0xFF);
  out[1] = static_cast<char>(blocks >> 8);
  out[2] = 1;  // day 1
  for (char c : text) out.push_back(static_cast<char>(TransformByte(static_cast<unsigned char>(c))));
  return out;
}

struct Scenario {
  const char* name;
  std::function<void(Session&)> before;  // with the real files
  std::function<void(Session&)> step;    // with one call failing
  bool close_after = true;               // the program's close follows the step
  // The day comes as a data file, which the session reads ahead on threads
  // of its own from its start, within the step.
  bool read_ahead = false;
  std::vector<FileCall> must_break = {FileCall::kOpenWrite, FileCall::kWrite, FileCall::kSync, FileCall::kRename};
};

class FaultTrials : public ::testing::Test {
 protected:
  static fs::path Folder(const test::TempDir& dir) { return dir.path() / "work"; }
  static SessionEnv Env(const test::TempDir& dir) {
    SessionEnv env;
    env.working_folder = Folder(dir);
    return env;
  }
  static void LayDay(const test::TempDir& dir, const Scenario& sc) {
    fs::create_directories(Folder(dir));
    if (sc.read_ahead) {
      fs::create_directories(Folder(dir) / "Data");
      test::WriteAll(Folder(dir) / "Data" / "Pacemark.DAT", TrialDataFile());
    } else {
      test::WriteAll(Folder(dir) / "Pacemark.TXT", TrialDay());
    }
  }
  // The scenario on a new day, its step (and the close after it) with
  // `layer` in place. With `close_with_layer` the close runs within the
  // layer too, as the same program's.
  static void Play(const Scenario& sc, const test::TempDir& dir, FileLayer& layer, bool close_with_layer) {
    LayDay(dir, sc);
    std::optional<DayPrefetch> prefetch;
    std::optional<Session> s;
    SessionEnv env = Env(dir);
    if (!sc.read_ahead) {
      s.emplace(env);
      sc.before(*s);
    }
    {
      ScopedFileLayer in_place(layer);
      try {
        if (sc.read_ahead) {
          env.prefetch = &prefetch.emplace(Folder(dir));
          s.emplace(env);
        }
        sc.step(*s);
      } catch (const std::exception&) {
        // The step's own message; what counts is what is left.
      }
      if (prefetch) prefetch->Take();  // its threads are done with the layer
      if (close_with_layer && sc.close_after) s->Close();
      if (close_with_layer) s.reset();
    }
    if (s && sc.close_after) s->Close();
  }
  // A new start and its close: the report text they leave, and whether
  // the folder is clean afterwards (no report file or temporary file left).
  static std::string NextStart(const test::TempDir& dir) {
    {
      Session s(Env(dir));
      const auto start = s.StartUp();
      EXPECT_TRUE(s.startup_complete()) << (start.empty() ? "" : start.back());
      const auto close = s.Close();
      EXPECT_TRUE(close.empty()) << close.front();
    }
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(Folder(dir))) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Archive", "Data", "DuzaDump.LST", "Exec", "Help", "Pacemark.TXT"}));
    return test::ReadAll(Folder(dir) / "Pacemark.TXT");
  }
  // Runs the scenario once without a fault: how many calls of each kind
  // its step makes, and the day it leaves.
  static std::string Unbroken(const Scenario& sc, FileLayer& counter, bool close_with_layer = false) {
    test::TempDir dir;
    Play(sc, dir, counter, close_with_layer);
    return NextStart(dir);
  }
  static std::string AsItWas(const Scenario& sc) {
    test::TempDir dir;
    LayDay(dir, sc);
    return NextStart(dir);
  }

  void Run(const Scenario& sc) {
    const std::string as_it_was = AsItWas(sc);
    ASSERT_NE(as_it_was.find("E2xDel01 line 599"), std::string::npos);
    FaultyFileLayer counter;
    const std::string as_left = Unbroken(sc, counter);
    std::size_t trials = 0;
    for (int k = 0; k < static_cast<int>(FileCall::kCount); ++k) {
      const FileCall call = static_cast<FileCall>(k);
      for (std::size_t n = 1; n <= counter.calls(call); ++n) {
        SCOPED_TRACE(std::string(sc.name) + ": " + test::FileCallName(call) + " " + std::to_string(n) + " of " +
                     std::to_string(counter.calls(call)));
        test::TempDir dir;
        FaultyFileLayer faulty;
        faulty.FailAt(call, n);
        Play(sc, dir, faulty, /*close_with_layer=*/false);
        // Threads reading side by side may make fewer calls in another run.
        if (!sc.read_ahead) {
          EXPECT_TRUE(faulty.failed());
        }
        const std::string day = NextStart(dir);
        EXPECT_TRUE(day == as_it_was || day == as_left) << "the day lost reports: " << day.size() << " bytes";
        // The settings are whole too: four lines, old or new.
        const std::string opt = test::ReadAll(Folder(dir) / "Exec" / "Pacemark.OPT");
        EXPECT_TRUE(opt.size() > 8 && opt.compare(opt.size() - 2, 2, "\r\n") == 0 &&
                    std::count(opt.begin(), opt.end(), '\n') == 4)
            << opt;
        ++trials;
      }
    }
    // Each kind that matters was broken at least once.
    for (FileCall call : sc.must_break)
      EXPECT_GT(counter.calls(call), 0u) << sc.name << ": no " << test::FileCallName(call);
    EXPECT_GT(trials, 4u);
  }

  // The power cut before each change in turn: what reached the disk keeps
  // every report. The close runs within the trial, as part of the program
  // whose power goes.
  void Cut(const Scenario& sc) {
    const std::string as_it_was = AsItWas(sc);
    PowerCutLayer counter;
    const std::string as_left = Unbroken(sc, counter, /*close_with_layer=*/true);
    const std::size_t changes = counter.changes();
    EXPECT_GT(changes, 4u) << sc.name;
    for (std::size_t n = 1; n <= changes; ++n) {
      SCOPED_TRACE(std::string(sc.name) + ": power cut before change " + std::to_string(n) + " of " +
                   std::to_string(changes));
      test::TempDir dir;
      PowerCutLayer cut;
      cut.CutBefore(n);
      Play(sc, dir, cut, /*close_with_layer=*/true);
      cut.ApplyCut();
      const std::string day = NextStart(dir);
      EXPECT_TRUE(day == as_it_was || day == as_left) << "the day lost reports: " << day.size() << " bytes";
    }
  }
};

void StartUp(Session& s) { s.StartUp(); }
void Nothing(Session&) {}

void StartAndClose(Session& s) {
  s.StartUp();
  s.Close();
}
// The start-up the window makes: the list from the day read ahead, then
// the text and the report files written.
void StartReadingAhead(Session& s) {
  s.StartUp(/*first_view_early=*/true);
  s.FinishStartUp();
}

// The first start makes the working folder's sub-folders, through the layer.
TEST_F(FaultTrials, SplitAtStartUp) {
  Run({"split",
       Nothing,
       StartUp,
       true,
       false,
       {FileCall::kMakeFolder, FileCall::kOpenWrite, FileCall::kWrite, FileCall::kSync, FileCall::kRename,
        FileCall::kOpenRead, FileCall::kRead}});
}

// A second start reads the settings, the identifier, the zoom, the schedule
// list and a report text that a close wrote.
TEST_F(FaultTrials, ReadsOfASecondStart) {
  Run({"second start",
       StartAndClose,
       StartUp,
       true,
       false,
       {FileCall::kOpenRead, FileCall::kRead, FileCall::kOpenWrite, FileCall::kWrite}});
}

TEST_F(FaultTrials, StartReadingTheDayAhead) {
  Run({"read-ahead",
       Nothing,
       StartReadingAhead,
       true,
       true,
       {FileCall::kOpenRead, FileCall::kRead, FileCall::kOpenWrite, FileCall::kWrite, FileCall::kRename}});
}

TEST_F(FaultTrials, JoinAtClose) {
  Run({"join", StartUp,
       [](Session& s) {
         const auto messages = s.Close();
         if (!messages.empty()) throw std::runtime_error(messages.front());
       },
       /*close_after=*/false});
}

TEST_F(FaultTrials, ArchiveSave) {
  Run({"archive save",
       [](Session& s) {
         s.StartUp();
         s.CheckAll();
       },
       [](Session& s) { s.ArchiveSave("day.arc"); }});
}

TEST_F(FaultTrials, ArchiveLoad) {
  Run({"archive load",
       [](Session& s) {
         s.StartUp();
         s.CheckAll();
         s.ArchiveSave("day.arc");
       },
       [](Session& s) { s.ArchiveLoad("day.arc"); }});
}

TEST_F(FaultTrials, PowerCutInTheJoin) {
  Cut({"join", StartUp,
       [](Session& s) {
         const auto messages = s.Close();
         if (!messages.empty()) throw std::runtime_error(messages.front());
       },
       /*close_after=*/false});
}

TEST_F(FaultTrials, PowerCutInTheSplitAndItsClose) { Cut({"split", Nothing, StartUp}); }

TEST_F(FaultTrials, PowerCutInAnArchiveLoad) {
  Cut({"archive load",
       [](Session& s) {
         s.StartUp();
         s.CheckAll();
         s.ArchiveSave("day.arc");
       },
       [](Session& s) { s.ArchiveLoad("day.arc"); }});
}

TEST_F(FaultTrials, SettingsWrite) {
  Run({"settings write", StartUp, [](Session& s) {
         s.settings().limit = 4;
         WriteSettings(s.working_folder() / "Exec" / "Pacemark.OPT", s.settings());
       }});
}

}  // namespace
}  // namespace pm
