/*
 * Runs a test body directly or, for root, in a forked child whose exit status carries the outcome
 * back: 0 passed, 1 failed, 2 never ran.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace pm::test {

void RunUnprivileged(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  // Output still buffered here would otherwise be printed by both processes.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    int status = 2;
    // Groups go first: after setuid the right to change them is gone.
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::geteuid() != 0) {
      body();
      status = ::testing::Test::HasFailure() ? 1 : 0;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part did not end normally";
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not become the unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (its messages are above)";
}

}  // namespace pm::test
