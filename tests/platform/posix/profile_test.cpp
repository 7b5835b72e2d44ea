/*
 * Checks how the profile folder is chosen from USERPROFILE and HOME, and that ProgramPath names
 * the running test binary.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/platform_test_support.h"

namespace pm {
namespace {

using test::ScopedEnv;

TEST(ProfileFolder, PrefersUserProfileThenHome) {
  struct Case {
    std::optional<std::string> userprofile, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/win/ann", "/home/ann", "/win/ann"},    {"", "/home/ann", "/home/ann"},  // set but empty counts as unset
      {std::nullopt, "/home/ann", "/home/ann"}, {std::nullopt, std::nullopt, ""}, {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both guards end with the pass, so no case sees the values of the one before.
    ScopedEnv u("USERPROFILE", c.userprofile);
    ScopedEnv h("HOME", c.home);
    EXPECT_EQ(ProfileFolder(), std::filesystem::path(c.expected))
        << "USERPROFILE=" << c.userprofile.value_or("<unset>") << " HOME=" << c.home.value_or("<unset>");
  }
}

TEST(ProgramPath, IsThisRunningExecutable) {
  const std::filesystem::path p = ProgramPath();
  ASSERT_TRUE(p.is_absolute()) << p;
  EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  // Tied to the name of the test executable: renaming that build target means changing this line
  // too.
  EXPECT_EQ(p.filename(), "tst_platform");
}

}  // namespace
}  // namespace pm
