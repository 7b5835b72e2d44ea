// The end requests of the system reach the event loop while the object
// lives, and the signals are the system's again once it is gone: a second
// SIGTERM after the close then ends the program instead of asking again.
#include "platform/close_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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

// A request before the close handler is ready is held, and handled as the
// handler's first once it is; a program that ends without a window to close
// acts on it then.
TEST(CloseSignals, ARequestBeforeTheHandlerIsHeldForIt) {
  test::EnsureGuiApp();
  for (int sig : {SIGTERM, SIGHUP}) {
    HoldCloseSignals();
    ::raise(sig);  // the test goes on: the request is only held
    int requests = 0;
    {
      CloseSignals guard([&] { ++requests; });
      QElapsedTimer waited;
      waited.start();
      while (requests == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      EXPECT_EQ(requests, 1) << sig;
    }
    EXPECT_TRUE(Default(sig)) << sig;
  }
  // Nothing held: the handler gets no request of its own.
  HoldCloseSignals();
  int requests = 0;
  {
    CloseSignals guard([&] { ++requests; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  }
  EXPECT_EQ(requests, 0);
  EXPECT_EXIT(
      {
        HoldCloseSignals();
        ::raise(SIGTERM);
        StopHoldingCloseSignals();
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  HoldCloseSignals();
  StopHoldingCloseSignals();  // nothing held: nothing happens
  EXPECT_TRUE(Default(SIGTERM));
}

}  // namespace
}  // namespace pm
