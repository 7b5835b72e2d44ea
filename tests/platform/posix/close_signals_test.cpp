// The end requests of the system reach the event loop while the object
// lives, and the signals are the system's again once it is gone: a second
// SIGTERM after the close then ends the program instead of asking again.
#include "platform/close_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/platform_test_support.h"

namespace pm {
namespace {

bool Default(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

TEST(CloseSignals, TakeTheEndRequestsWhileTheyLiveAndGiveThemBack) {
  test::EnsureGuiApp();
  for (int sig : {SIGTERM, SIGHUP}) {
    ASSERT_TRUE(Default(sig)) << sig;
    int requests = 0;
    {
      CloseSignals guard([&] { ++requests; });
      EXPECT_FALSE(Default(sig)) << sig;
      ::raise(sig);
      QElapsedTimer waited;
      waited.start();
      while (requests == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      EXPECT_EQ(requests, 1) << sig;
    }
    EXPECT_TRUE(Default(SIGTERM)) << sig;
    EXPECT_TRUE(Default(SIGHUP)) << sig;
  }
}

}  // namespace
}  // namespace pm
