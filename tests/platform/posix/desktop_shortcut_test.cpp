/*
 * Runs FreedesktopShortcut::Make against a temporary home folder and inspects the launcher it
 * leaves there. The fixture redirects HOME and the XDG variables first, so the desktop folder
 * found is either Desktop in that home or the one named in its user-dirs.dirs. The tests then read
 * the file's text and mode, list the folder for leftovers and let desktop-file-validate judge the
 * syntax. A missing desktop folder or a failed write is expected to pass without an exception.
 */
#include "platform/posix/desktop_shortcut.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/platform_test_support.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::ReadAll;
using test::ScopedEnv;
using test::TempDir;

constexpr const char* kTitle = "Quillrock PACEMARK";

// A home of our own: the desktop folder is found there, never in the real one.
class ShortcutTest : public ::testing::Test {
 protected:
  // XDG_DESKTOP_DIR is unset so that a value from the machine running the tests cannot choose the
  // folder.
  ShortcutTest()
      : home_env_("HOME", home_.path().string()),
        config_env_("XDG_CONFIG_HOME", (home_ / ".config").string()),
        desktop_env_("XDG_DESKTOP_DIR", std::nullopt) {}

  std::filesystem::path MakeDesktop() {
    std::filesystem::create_directories(home_ / "Desktop");
    return home_ / "Desktop";
  }
  // Sorted because directory_iterator promises no order. Names that begin with a dot are listed as
  // well, so a hidden temporary file would show up.
  static std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns the exit status of desktop-file-validate, 0 for a valid file; the optional output
  // receives its text for use in a failure message.
  static int Validate(const std::filesystem::path& file, std::string* output = nullptr) {
    test::CommandResult r = test::RunCommand("desktop-file-validate " + test::ShellQuote(file.string()));
    if (output) *output = r.output;
    return r.status;
  }

  // Has to come before the environment guards, whose initialisers read its path. Destruction runs
  // in reverse, so the folder outlives them.
  TempDir home_;
  ScopedEnv home_env_, config_env_, desktop_env_;
};

TEST_F(ShortcutTest, WritesAValidExecutableLauncher) {
  const std::filesystem::path desktop = MakeDesktop();
  const std::filesystem::path target = home_ / "QuillrockData/Pacemark/Exec/pacemark";

  FreedesktopShortcut().Make(target, kTitle);

  const std::filesystem::path file = desktop / "Quillrock PACEMARK.desktop";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadAll(file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quillrock PACEMARK\n"
            "Exec=\"" +
                target.string() +
                "\"\n"
                "Path=" +
                target.parent_path().string() +
                "\n"
                "Icon=pacemark\n"
                "Terminal=false\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask 07777 also covers the set-user-ID, set-group-ID and sticky bits, so the mode must be
  // exactly 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  std::string why;
  EXPECT_EQ(Validate(file, &why), 0) << why;
  EXPECT_EQ(Entries(desktop), std::vector<std::string>{"Quillrock PACEMARK.desktop"});  // no temporary left
}

TEST_F(ShortcutTest, ReplacesTheOldLauncherAndFollowsTheUserDirsFile) {
  // A desktop folder named in user-dirs.dirs, as a localised system has it.
  std::filesystem::create_directories(home_ / ".config");
  std::filesystem::create_directories(home_ / "Schreibtisch");
  test::WriteAll(home_ / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  const std::filesystem::path file = home_ / "Schreibtisch/Quillrock PACEMARK.desktop";
  test::WriteAll(file, "stale");

  FreedesktopShortcut().Make("/opt/p/Exec/pacemark", kTitle);

  EXPECT_NE(ReadAll(file).find("Exec=\"/opt/p/Exec/pacemark\"\n"), std::string::npos) << ReadAll(file);
  EXPECT_FALSE(std::filesystem::exists(home_ / "Desktop"));
}

TEST_F(ShortcutTest, NoDesktopFolderMeansNoShortcut) {
  FreedesktopShortcut().Make(home_ / "Exec/pacemark", kTitle);
  EXPECT_FALSE(std::filesystem::exists(home_ / "Desktop"));
  EXPECT_EQ(Entries(home_.path()), std::vector<std::string>{});
}

TEST_F(ShortcutTest, FailedWriteLeavesNothingBehind) {
  const std::filesystem::path desktop = MakeDesktop();
  // A folder in the way of the final name makes the rename fail, even for root.
  std::filesystem::create_directory(desktop / "Quillrock PACEMARK.desktop");

  // An exception from Make would fail the test, so the failed rename must stay silent to the
  // caller.
  FreedesktopShortcut().Make(home_ / "Exec/pacemark", kTitle);

  EXPECT_TRUE(std::filesystem::is_directory(desktop / "Quillrock PACEMARK.desktop"));
  EXPECT_EQ(Entries(desktop), std::vector<std::string>{"Quillrock PACEMARK.desktop"});
}

TEST_F(ShortcutTest, AwkwardPathsAreQuotedAndStayValid) {
  struct Case {
    std::string target, exec_value;
  };
  // Each value is escaped twice, once for the quoted argument and once for the desktop entry
  // string around it. So $ becomes \$ and then \\$, and one backslash becomes two and then four. A
  // % is doubled so that it is not read as a field code, while a space and ; & | need no more than
  // the quotes.
  const Case cases[] = {
      {"/a b/pacemark", R"("/a b/pacemark")"},         {"/a$b/pacemark", R"("/a\\$b/pacemark")"},
      {"/a\"b/pacemark", R"("/a\\"b/pacemark")"},      {"/a`b/pacemark", R"("/a\\`b/pacemark")"},
      {"/a\\b/pacemark", R"("/a\\\\b/pacemark")"},     {"/100%/pacemark", R"("/100%%/pacemark")"},
      {"/a;b&c|d/pacemark", R"("/a;b&c|d/pacemark")"},
  };
  const std::filesystem::path desktop = MakeDesktop();
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteExecArgument(c.target), c.exec_value) << c.target;
    // The title stays the same, so each pass replaces the launcher written by the one before.
    FreedesktopShortcut().Make(c.target, kTitle);
    std::string why;
    EXPECT_EQ(Validate(desktop / "Quillrock PACEMARK.desktop", &why), 0) << c.target << "\n" << why;
  }
}

}  // namespace
}  // namespace pm
