// The printing helper's contract as pacemark-cli meets it: the helper is
// found beside the CLI (or where it is installed), started with the
// protocol version, and anything else in its place, a copy of the CLI above
// all, gives one message naming the path and the version wanted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/helper_protocol.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

const std::string kBin = PACEMARK_BIN_DIR;

class PrintHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin);
    fs::copy_file(kBin + "/pacemark-cli", bin / "pacemark-cli");
    ASSERT_EQ(
        test::RunCommand(ShellQuote(kBin + "/make-sample-day") + " --text " + ShellQuote(prn.string()) + " --reports 2")
            .status,
        0);
  }
  // The PCL stream drawn into a PDF as the preview shows it, a job that
  // needs the driver helper, through the copied CLI.
  test::CommandResult RenderPdf() {
    return test::RunCommand("QT_QPA_PLATFORM=offscreen " + ShellQuote((bin / "pacemark-cli").string()) + " pcl " +
                            ShellQuote(prn.string()) + " --pdf " + ShellQuote(pdf.string()));
  }
  void Script(const std::string& body) {
    test::WriteAll(helper, "#!/bin/sh\n" + body + "\n");
    fs::permissions(helper, fs::perms::owner_all);
  }

  test::TempDir dir;
  fs::path bin = dir.path() / "bin";
  fs::path helper = bin / "pacemark-print-qt";
  fs::path prn = dir.path() / "day.prn";
  fs::path pdf = dir.path() / "day.pdf";
};

TEST_F(PrintHelper, AnythingButTheHelperGivesOneMessageNamingItAndTheProtocol) {
  const std::string quoted = "\"" + helper.string() + "\"";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string message;
  };
  const Case cases[] = {
      {"a copy of the CLI", [&] { fs::copy_file(bin / "pacemark-cli", helper); },
       "does not speak protocol 2 (it ended with status 2 and no greeting)"},
      {"a link to the CLI itself", [&] { fs::create_symlink(bin / "pacemark-cli", helper); },
       "does not speak protocol 2 (it is pacemark-cli itself)"},
      {"a helper of another protocol", [&] { Script("printf 'pacemark-print\\t3\\trefused\\n'; exit 3"); },
       "does not speak protocol 2 (it speaks protocol 3)"},
      {"the raw helper under the driver's name", [&] { fs::copy_file(kBin + "/pacemark-print-raw", helper); },
       "does not speak protocol 2 (it prints raw jobs, not driver ones)"},
      {"a program that talks and stays", [&] { Script("echo hello; echo noise >&2; exec sleep 60"); },
       "does not speak protocol 2 (it greeted with \"hello\")"},
  };
  for (const Case& c : cases) {
    fs::remove(helper);
    fs::remove(pdf);
    c.plant();
    const test::CommandResult r = RenderPdf();
    EXPECT_EQ(r.status, 1) << c.what;
    // One line, the contract's: nothing the foreign program said.
    EXPECT_EQ(r.errors, "pacemark-cli: The printing helper " + quoted + " " + c.message + ".\n") << c.what;
    EXPECT_FALSE(fs::exists(pdf)) << c.what;
  }
}

TEST_F(PrintHelper, AMissingHelperNamesEveryPlaceLookedAt) {
  const test::CommandResult r = RenderPdf();
  EXPECT_EQ(r.status, 1);
  const std::string installed = (dir.path() / "libexec" / "pacemark" / "pacemark-print-qt").string();
  EXPECT_EQ(r.errors, "pacemark-cli: The printing helper is missing: there is none at \"" + installed + "\" or \"" +
                          helper.string() + "\" (pacemark-cli needs one of protocol 2).\n");
}

// With /proc hidden (a mount namespace of our own with an empty /proc) the
// program cannot know where it is: it says so in one line and runs no
// helper, neither the one beside it nor one in the current folder.
TEST_F(PrintHelper, WithoutItsOwnPathTheCliRunsNoHelperFromAnywhere) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reads /proc itself to find the program's stack:
  // without it, it reports overflows that are not there and ends the program.
  GTEST_SKIP() << "the address sanitizer cannot run without /proc";
#endif
  const std::string hide_proc = "unshare -r --mount --propagation private sh -c 'mount -t tmpfs none /proc && ";
  if (test::RunCommand(hide_proc + "test ! -e /proc/self/exe' 2>/dev/null").status != 0)
    GTEST_SKIP() << "no mount namespace for this user: /proc cannot be hidden";
  const fs::path here = dir.path() / "here";
  fs::create_directories(here);
  const fs::path ran = dir.path() / "ran";
  for (const fs::path& fake : {helper, here / "pacemark-print-qt"}) {
    test::WriteAll(fake, "#!/bin/sh\necho \"$0\" >>" + ShellQuote(ran.string()) + "\nexit 3\n");
    fs::permissions(fake, fs::perms::owner_all);
  }
  const test::CommandResult r =
      test::RunCommand("cd " + ShellQuote(here.string()) + " && QT_QPA_PLATFORM=offscreen " + hide_proc + "exec " +
                       ShellQuote((bin / "pacemark-cli").string()) + " pcl " + ShellQuote(prn.string()) + " --pdf " +
                       ShellQuote(pdf.string()) + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "pacemark-cli: The printing helper cannot be found: the system does not say where pacemark-cli itself is "
            "(is /proc mounted?), and no helper is run from anywhere else.\n");
  EXPECT_FALSE(fs::exists(ran)) << test::ReadAll(ran);
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintHelper, TheRealHelperDrawsAndRefusesAnyOtherProtocol) {
  fs::copy_file(kBin + "/pacemark-print-qt", helper);
  const test::CommandResult drawn = RenderPdf();
  EXPECT_EQ(drawn.status, 0) << drawn.errors;
  EXPECT_EQ(drawn.errors, "");
  EXPECT_EQ(test::ReadAll(pdf).substr(0, 5), "%PDF-");

  for (const char* kind : {"pacemark-print-qt", "pacemark-print-raw"}) {
    const test::CommandResult refused = test::RunCommand(ShellQuote(kBin + "/" + kind) + " --protocol 3 </dev/null");
    EXPECT_EQ(refused.status, 3) << kind;
    EXPECT_EQ(refused.output, "pacemark-print\t2\trefused\n") << kind;
    EXPECT_NE(refused.errors.find("protocol 3 was asked for"), std::string::npos) << kind << refused.errors;
    // Started by hand it says what it is; it answers no request.
    const test::CommandResult bare = test::RunCommand(ShellQuote(kBin + "/" + kind) + " </dev/null");
    EXPECT_EQ(bare.status, 2) << kind;
    EXPECT_EQ(bare.output, "") << kind;
  }
}

// A helper that took the contract and then fails: its own message, or what
// happened to it, is the one line the user sees.
TEST_F(PrintHelper, AFailingHelperIsToldInOneLine) {
  const std::string greet = "printf 'pacemark-print\\t2\\tdriver\\n'; ";
  struct Case {
    const char* what;
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"it ends after the greeting", greet + "exit 0",
       "The printing helper \"" + helper.string() + "\" ended in the middle of a job."},
      {"it answers with its error", greet + "read request; printf 'error\\tfile\\tDisk full\\n'; cat >/dev/null",
       "Disk full"},
  };
  for (const Case& c : cases) {
    fs::remove(helper);
    Script(c.body);
    const test::CommandResult r = RenderPdf();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.errors, "pacemark-cli: " + c.message + "\n") << c.what;
  }
}

// Any bytes cross in a field (report text is CP437, paths are anything but
// NUL), and fields stay apart.
TEST(HelperProtocol, FieldsComeBackAsTheyWent) {
  const std::vector<std::vector<std::string>> cases = {
      {"text", "120", "480", "a\tb\nc\rd\\e \xC9\xCD\xBB\x1A"},
      {"spool", "", "/tmp/x y/Pacemark.PCL", "Pacemark - 2 reports"},
      {"\\", "\\t", "trailing\\"},
  };
  for (const auto& fields : cases) {
    const std::vector<std::string_view> views(fields.begin(), fields.end());
    const std::string line = cli::EncodeFields(views);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(cli::DecodeFields(std::string_view(line).substr(0, line.size() - 1)), fields) << line;
  }
}

}  // namespace
}  // namespace pm
