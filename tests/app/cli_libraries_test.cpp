// Which shared libraries a pacemark-cli command loads, as the dynamic loader
// reports them: only driver printing brings in Qt (through the helper build
// that has it), only printing brings in CUPS, and the file commands load no
// printing library at all.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "store/settings.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

struct Loaded {
  int status = -1;
  std::string libraries;  // the loader's "calling init:" lines
};

// Runs the CLI with the loader's library report, one file per process (the
// printing helper's among them: its standard error is not the user's until
// it has taken the contract).
Loaded RunWithLoaderReport(const std::vector<std::string>& args) {
  test::TempDir reports;
  std::string cmd = "LD_DEBUG=libs LD_DEBUG_OUTPUT=" + ShellQuote((reports.path() / "ld").string()) +
                    " QT_QPA_PLATFORM=offscreen " + ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  test::CommandResult r = test::RunCommand(cmd);
  Loaded out;
  out.status = r.status;
  for (const auto& file : fs::directory_iterator(reports.path())) {
    const std::string report = test::ReadAll(file.path());
    std::size_t at = 0;
    while ((at = report.find("calling init: ", at)) != std::string::npos) {
      std::size_t end = report.find('\n', at);
      out.libraries += report.substr(at + 14, end - at - 14) + "\n";
      at = end;
    }
  }
  return out;
}

bool Has(const Loaded& l, const std::string& part) { return l.libraries.find(part) != std::string::npos; }

class CliLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::RunCommand(ShellQuote(std::string(PACEMARK_BIN_DIR) + "/make-sample-day") + " " +
                               ShellQuote(work.string()) + " --reports 6")
                  .status,
              0);
    ASSERT_EQ(test::RunCommand(ShellQuote(std::string(PACEMARK_BIN_DIR) + "/make-sample-day") + " --text " +
                               ShellQuote(prn.string()) + " --reports 2")
                  .status,
              0);
  }
  test::TempDir dir;
  fs::path work = dir.path() / "work";
  fs::path prn = dir.path() / "day.prn";
};

TEST_F(CliLibraries, CommandsThatDoNotPrintLoadNoPrintingLibrary) {
  const std::string out = (dir.path() / "out").string();
  const std::vector<std::vector<std::string>> commands = {
      {"date", "0"},
      {"decode", (work / "Data" / "Pacemark.DAT").string(), out + ".txt"},
      {"catalogue", out + ".txt", dir.path().string()},
      {"list", "--workdir", work.string()},
      {"pcl", prn.string(), out + ".pcl"},
      {"render", prn.string()},
      // A PDF of the driver pages is the CLI's own to write.
      {"render", prn.string(), "--pdf", out + ".pdf"},
      {"print", "--workdir", work.string(), "--mode", "4", "--stamp", "3 14:05:09", "--output", out + ".job.pcl"},
  };
  for (const auto& args : commands) {
    const Loaded l = RunWithLoaderReport(args);
    EXPECT_EQ(l.status, 0) << args[0];
    EXPECT_FALSE(Has(l, "libQt6")) << args[0] << " loads:\n" << l.libraries;
    EXPECT_FALSE(Has(l, "libcups")) << args[0] << " loads:\n" << l.libraries;
  }
}

TEST_F(CliLibraries, DriverPrintingLoadsTheQtPrinter) {
  // The PCL stream drawn as the preview shows it needs the Qt printer.
  const Loaded l = RunWithLoaderReport({"pcl", prn.string(), "--pdf", (dir.path() / "day.pdf").string()});
  EXPECT_EQ(l.status, 0);
  EXPECT_TRUE(Has(l, "libQt6PrintSupport")) << l.libraries;
  EXPECT_TRUE(fs::file_size(dir.path() / "day.pdf") > 0);
}

TEST_F(CliLibraries, ListingPrintersLoadsCupsWithoutQt) {
  // A printer name to look up needs the printer list, which is CUPS's alone.
  const Loaded l =
      RunWithLoaderReport({"print", "--workdir", work.string(), "--mode", "4", "--printer", "surely-not-a-queue"});
  EXPECT_EQ(l.status, 1);
  EXPECT_TRUE(Has(l, "libcups")) << l.libraries;
  EXPECT_FALSE(Has(l, "libQt6")) << l.libraries;
}

// The session picks the helper from the mode in force once it holds the
// folder: the saved mode when none is asked for, and the spooler's printer
// list whenever a printer is named, even for a job into a file; a driver
// job into a file on no named printer loads no printing library at all.
TEST_F(CliLibraries, TheJobChoosesItsHelper) {
  struct Case {
    const char* what;
    int saved_mode;
    std::vector<std::string> args;
    int status;
    bool cups, qt;
  };
  const std::string out = (dir.path() / "out").string();
  const Case cases[] = {
      // A PDF file is the CLI's own to write; a printer named is looked up.
      {"saved WIN mode into a file", 2, {"--output", out + ".pdf"}, 0, false, false},
      {"WIN mode into a file on a named printer",
       2,
       {"--output", out + ".n.pdf", "--printer", "surely-not-a-queue"},
       1,
       true,
       true},
      {"saved PCL mode into a file", 6, {"--output", out + ".pcl"}, 0, false, false},
      {"saved WIN mode, PCL asked for", 2, {"--mode", "5", "--output", out + ".5.pcl"}, 0, false, false},
      {"PCL into a file on a named printer",
       6,
       {"--output", out + ".p.pcl", "--printer", "surely-not-a-queue"},
       1,
       true,
       false},
  };
  for (const Case& c : cases) {
    // The sample day has no settings yet: the defaults with this mode.
    Settings settings;
    fs::create_directories(work / "Exec");
    settings.print_word = static_cast<std::uint16_t>((settings.print_word & ~7) | c.saved_mode);
    WriteSettings(work / "Exec" / "Pacemark.OPT", settings);
    std::vector<std::string> args = {"print", "--workdir", work.string(), "--stamp", "3 14:05:09"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Loaded l = RunWithLoaderReport(args);
    EXPECT_EQ(l.status, c.status) << c.what;
    EXPECT_EQ(Has(l, "libcups"), c.cups) << c.what << " loads:\n" << l.libraries;
    EXPECT_EQ(Has(l, "libQt6PrintSupport"), c.qt) << c.what << " loads:\n" << l.libraries;
  }
  EXPECT_GT(fs::file_size(out + ".pdf"), 0u);
  EXPECT_GT(fs::file_size(out + ".pcl"), 0u);
  EXPECT_GT(fs::file_size(out + ".5.pcl"), 0u);
  EXPECT_FALSE(fs::exists(out + ".p.pcl"));
}

}  // namespace
}  // namespace pm
