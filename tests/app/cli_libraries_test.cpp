// Which shared libraries a pacemark-cli command loads, as the dynamic loader
// reports them: only driver printing brings in Qt (through the helper build
// that has it), only printing brings in CUPS, and the file commands load no
// printing library at all.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// Runs the CLI with the loader's library report on standard error.
Loaded RunWithLoaderReport(const std::vector<std::string>& args) {
  std::string cmd =
      "LD_DEBUG=libs QT_QPA_PLATFORM=offscreen " + ShellQuote(std::string(PACEMARK_BIN_DIR) + "/pacemark-cli");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  test::CommandResult r = test::RunCommand(cmd);
  Loaded out;
  out.status = r.status;
  std::size_t at = 0;
  while ((at = r.errors.find("calling init: ", at)) != std::string::npos) {
    std::size_t end = r.errors.find('\n', at);
    out.libraries += r.errors.substr(at + 14, end - at - 14) + "\n";
    at = end;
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
  const Loaded l = RunWithLoaderReport({"render", prn.string(), "--pdf", (dir.path() / "day.pdf").string()});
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

}  // namespace
}  // namespace pm
