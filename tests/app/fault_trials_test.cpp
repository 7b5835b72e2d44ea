// Every step of a join, a split, an archive save or load and a settings
// write made to fail in turn, through the file layer: whatever failed, the
// next start holds every report, either the day as it was or as the step
// would have left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "app/session.h"
#include "store/file_layer.h"
#include "store/settings.h"
#include "support/faulty_file_layer.h"
#include "support/temp_dir.h"

namespace pm {
namespace {
namespace fs = std::filesystem;
using test::FaultyFileLayer;
using test::FileCall;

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

struct Scenario {
  const char* name;
  std::function<void(Session&)> before;  // with the real files
  std::function<void(Session&)> step;    // with one call failing
  bool close_after = true;               // the program's close follows the step
};

class FaultTrials : public ::testing::Test {
 protected:
  static fs::path Folder(const test::TempDir& dir) { return dir.path() / "work"; }
  static SessionEnv Env(const test::TempDir& dir) {
    SessionEnv env;
    env.working_folder = Folder(dir);
    return env;
  }
  static void LayDay(const test::TempDir& dir) {
    fs::create_directories(Folder(dir));
    test::WriteAll(Folder(dir) / "Pacemark.TXT", TrialDay());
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
  static std::string Unbroken(const Scenario& sc, FaultyFileLayer& counter) {
    test::TempDir dir;
    LayDay(dir);
    {
      Session s(Env(dir));
      sc.before(s);
      {
        ScopedFileLayer faulty(counter);
        sc.step(s);
      }
      if (sc.close_after) s.Close();
    }
    return NextStart(dir);
  }

  void Run(const Scenario& sc) {
    std::string as_it_was;
    {
      test::TempDir dir;
      LayDay(dir);
      as_it_was = NextStart(dir);
    }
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
        LayDay(dir);
        {
          Session s(Env(dir));
          sc.before(s);
          FaultyFileLayer faulty;
          faulty.FailAt(call, n);
          {
            ScopedFileLayer in_place(faulty);
            try {
              sc.step(s);
            } catch (const std::exception&) {
              // The step's own message; what counts is what is left.
            }
          }
          EXPECT_TRUE(faulty.failed());
          if (sc.close_after) s.Close();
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
    for (FileCall call : {FileCall::kOpenWrite, FileCall::kWrite, FileCall::kSync, FileCall::kRename})
      EXPECT_GT(counter.calls(call), 0u) << sc.name << ": no " << test::FileCallName(call);
    EXPECT_GT(trials, 4u);
  }
};

void StartUp(Session& s) { s.StartUp(); }
void Nothing(Session&) {}

TEST_F(FaultTrials, SplitAtStartUp) { Run({"split", Nothing, StartUp}); }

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

TEST_F(FaultTrials, SettingsWrite) {
  Run({"settings write", StartUp, [](Session& s) {
         s.settings().limit = 4;
         WriteSettings(s.working_folder() / "Exec" / "Pacemark.OPT", s.settings());
       }});
}

}  // namespace
}  // namespace pm
