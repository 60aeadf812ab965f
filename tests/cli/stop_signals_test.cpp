// SPDX-License-Identifier: GPL-3.0-or-later
// The stop on SIGINT, SIGTERM and SIGHUP in-process: raise() runs the handler before it returns, so
// every case is deterministic. What ends the program is seen from a death test's parent.
#include "cli/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace plovix::cli {
namespace {

using Handler = void (*)(int);

Handler HandlerOf(int number) {
  struct sigaction action {};
  sigaction(number, nullptr, &action);
  return action.sa_handler;
}

// Gives SIGINT and SIGTERM the handlers asked for while it lives (the test runner may have
// left them ignored), then puts back what it found.
class Dispositions {
 public:
  Dispositions(Handler on_int, Handler on_term, Handler on_hup = SIG_DFL) {
    Set(SIGINT, on_int, previous_[0]);
    Set(SIGTERM, on_term, previous_[1]);
    Set(SIGHUP, on_hup, previous_[2]);
  }
  ~Dispositions() {
    sigaction(SIGINT, &previous_[0], nullptr);
    sigaction(SIGTERM, &previous_[1], nullptr);
    sigaction(SIGHUP, &previous_[2], nullptr);
  }

 private:
  static void Set(int number, Handler handler, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, &previous);
  }
  struct sigaction previous_[3];
};

TEST(StopOnSignals, TheFirstSignalSetsTheFlagAndTheHandlersFoundComeBack) {
  const Dispositions defaults(SIG_DFL, SIG_DFL);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    {
      const StopOnSignals stop;
      EXPECT_FALSE(stop.flag()->load()) << number;
      EXPECT_EQ(stop.signal(), 0) << number;
      // Not the default action: raise() would end the test.
      ASSERT_NE(HandlerOf(number), SIG_DFL) << number;
      raise(number);
      EXPECT_TRUE(stop.flag()->load()) << number;
      EXPECT_EQ(stop.signal(), number);
      // The same signal again takes its default action: it ends the program at once.
      EXPECT_EQ(HandlerOf(number), SIG_DFL) << number;
    }
    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL) << number;
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL) << number;
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_DFL) << number;
  }
}

// Held (HoldStopSignals), a signal waits; a StopOnSignals made then takes it at once, so a
// signal that came before the search stops it; after it the signals are held again.
TEST(StopOnSignals, ASignalHeldBeforeTheSearchStopsItAndTheHoldComesBack) {
  const Dispositions defaults(SIG_DFL, SIG_DFL);
  HoldStopSignals();
  raise(SIGHUP);  // pending: the default action would end the test
  {
    const StopOnSignals stop;
    EXPECT_TRUE(stop.flag()->load());
    EXPECT_EQ(stop.signal(), SIGHUP);
  }
  raise(SIGTERM);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGTERM), 1);
  // Taken here rather than by its default action.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  const timespec now{0, 0};
  EXPECT_EQ(sigtimedwait(&term, nullptr, &now), SIGTERM);
  ReleaseStopSignals();
}

// nohup, or a shell's background job, leaves SIGINT ignored: the search is not the user's to
// interrupt from the terminal, and stays so.
TEST(StopOnSignals, AnIgnoredSignalStaysIgnored) {
  const Dispositions ignored(SIG_IGN, SIG_DFL);
  {
    const StopOnSignals stop;
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
    raise(SIGINT);
    EXPECT_FALSE(stop.flag()->load());
    ASSERT_NE(HandlerOf(SIGTERM), SIG_DFL);
    raise(SIGTERM);
    EXPECT_TRUE(stop.flag()->load());
    EXPECT_EQ(stop.signal(), SIGTERM);
  }
  EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

// Ended by `number` as a shell sees it: killed by it, or exited with 128 + number.
auto EndedBy(int number) {
  return [number](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == number) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 128 + number);
  };
}

// A second signal, of either kind, ends the program at once.
TEST(StopOnSignalsDeathTest, ASecondSignalEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Dispositions defaults(SIG_DFL, SIG_DFL);
  const auto twice = [](int first, int second) {
    const StopOnSignals stop;
    raise(first);
    raise(second);
  };
  EXPECT_EXIT(twice(SIGINT, SIGINT), EndedBy(SIGINT), "");
  EXPECT_EXIT(twice(SIGTERM, SIGTERM), EndedBy(SIGTERM), "");
  EXPECT_EXIT(twice(SIGINT, SIGTERM), EndedBy(SIGTERM), "");
  EXPECT_EXIT(twice(SIGTERM, SIGINT), EndedBy(SIGINT), "");
  EXPECT_EXIT(twice(SIGHUP, SIGHUP), EndedBy(SIGHUP), "");
  EXPECT_EXIT(twice(SIGHUP, SIGTERM), EndedBy(SIGTERM), "");
}

}  // namespace
}  // namespace plovix::cli
