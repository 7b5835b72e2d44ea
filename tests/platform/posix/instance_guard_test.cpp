#include "platform/instance_guard.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/platform_test_support.h"
#include "platform/posix/holding_child.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;
using test::TempDir;

constexpr const char* kName = "!Pacemark@@@";

// A child process that takes the guard and holds it until it is killed.
struct Holder : test::HoldingChild {
  Holder()
      : HoldingChild([] {
          auto* guard = new InstanceGuard(kName);  // held until the kill
          return guard->Acquire(0ms) && guard->Held();
        }) {}
};

TEST(InstanceGuard, SecondInstanceTimesOutUntilTheHolderIsKilled) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());

  Holder holder;
  ASSERT_TRUE(holder.acquired());

  InstanceGuard second(kName);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.Acquire(300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);  // it waited, it did not give up at once
  EXPECT_FALSE(second.Held());

  // The kernel drops a killed holder's lock: no wait is needed at all.
  holder.Kill();
  EXPECT_TRUE(second.Acquire(0ms));
  EXPECT_TRUE(second.Held());

  // Held now, so a third one is refused in turn.
  InstanceGuard third(kName);
  EXPECT_FALSE(third.Acquire(50ms));
}

TEST(InstanceGuard, ReleasedWhenTheGuardEnds) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  {
    InstanceGuard first(kName);
    ASSERT_TRUE(first.Acquire(0ms));
  }
  InstanceGuard next(kName);
  EXPECT_TRUE(next.Acquire(0ms));
}

TEST(InstanceGuard, LockFileIsPerUser) {
  TempDir runtime;
  TempDir temp;
  {
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_EQ(InstanceGuard(kName).LockPath(), runtime.path() / "!Pacemark@@@.lock");
  }
  const std::string in_temp = "!Pacemark@@@-" + std::to_string(::geteuid()) + ".lock";
  for (std::optional<std::string> runtime_value :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/dir"),
        std::optional<std::string>((runtime.path() / "missing").string())}) {
    ScopedEnv env("XDG_RUNTIME_DIR", runtime_value);
    ScopedEnv tmp("TMPDIR", temp.path().string());
    InstanceGuard guard(kName);
    EXPECT_EQ(guard.LockPath(), temp.path() / in_temp) << runtime_value.value_or("<unset>");
    EXPECT_TRUE(guard.Acquire(0ms));
    EXPECT_TRUE(guard.Held());
  }
  struct stat st {};
  ASSERT_EQ(::stat((temp.path() / in_temp).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceGuard, PlantedLinkIsNotFollowedAndDoesNotStopTheStart) {
  TempDir temp;
  ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv tmp("TMPDIR", temp.path().string());
  InstanceGuard guard(kName);
  const std::filesystem::path victim = temp / "victim";
  std::filesystem::create_symlink(victim, guard.LockPath());

  EXPECT_TRUE(guard.Acquire(0ms));  // no lock to be had: the start goes on
  EXPECT_FALSE(guard.Held());
  EXPECT_FALSE(std::filesystem::exists(victim));  // the link was not followed
}

TEST(InstanceGuard, FileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to create a file owned by another user";
  TempDir temp;
  ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv tmp("TMPDIR", temp.path().string());
  InstanceGuard guard(kName);
  test::WriteAll(guard.LockPath(), "");
  ASSERT_EQ(::chown(guard.LockPath().c_str(), 65534, 65534), 0);

  EXPECT_TRUE(guard.Acquire(0ms));
  EXPECT_FALSE(guard.Held());
}

}  // namespace
}  // namespace pm
