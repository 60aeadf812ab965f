// SPDX-License-Identifier: GPL-3.0-or-later
// The deadline on a driven clock: it expires strictly after its limit, or once its stop flag
// is set, never without either, and counts the elapsed time on its own clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "search/deadline.h"
#include "tests/support/test_clock.h"

namespace plovix {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using testing::TestClock;

TEST(Deadline, ExpiresStrictlyAfterItsLimitOnItsClock) {
  struct Case {
    std::optional<double> limit_seconds;
    nanoseconds advance;
    bool expired;
  };
  constexpr double kForever = std::numeric_limits<double>::infinity();
  const Case cases[] = {{2.0, nanoseconds(0), false},
                        {2.0, seconds(2), false},
                        {2.0, seconds(2) + nanoseconds(1), true},
                        {1e-9, nanoseconds(1), false},
                        {1e-9, nanoseconds(2), true},
                        // Limits far beyond the clock's range neither overflow nor expire.
                        {1e300, seconds(3'000'000'000), false},
                        {kForever, seconds(3'000'000'000), false},
                        {std::nullopt, seconds(3'000'000'000), false}};
  for (const Case& c : cases) {
    TestClock clock;
    clock.Advance(seconds(1000));  // the clock's origin is not the deadline's
    const Deadline deadline(clock, c.limit_seconds);
    clock.Advance(c.advance);
    EXPECT_EQ(deadline.Expired(), c.expired)
        << "limit " << c.limit_seconds.value_or(-1) << " s, after " << c.advance.count() << " ns";
    EXPECT_DOUBLE_EQ(deadline.ElapsedSeconds(), std::chrono::duration<double>(c.advance).count());
  }
}

TEST(Deadline, WithoutALimitItNeverReadsTheClockToCheck) {
  TestClock clock;
  const Deadline deadline(clock, std::nullopt);
  const auto reads = clock.reads();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(deadline.Expired());
  EXPECT_EQ(clock.reads(), reads);
}

// A stop flag ends the deadline at once, with or without a limit, and before the limit; it is
// read without the clock.
TEST(Deadline, AStopFlagExpiresItBeforeAnyLimit) {
  for (const std::optional<double> limit : {std::optional<double>(), std::optional<double>(5.0)}) {
    const std::string what = limit ? "a limit of 5 s" : "no limit";
    TestClock clock;
    std::atomic<bool> stop{false};
    const Deadline deadline(clock, limit, &stop);
    EXPECT_FALSE(deadline.Expired()) << what;
    EXPECT_FALSE(deadline.Stopped()) << what;
    stop.store(true);
    const auto reads = clock.reads();
    EXPECT_TRUE(deadline.Expired()) << what;
    EXPECT_TRUE(deadline.Stopped()) << what;
    EXPECT_EQ(clock.reads(), reads) << what;
  }
  // Past its limit and not stopped: expired by the limit alone.
  TestClock clock;
  std::atomic<bool> stop{false};
  const Deadline deadline(clock, 1.0, &stop);
  clock.Advance(seconds(2));
  EXPECT_TRUE(deadline.Expired());
  EXPECT_FALSE(deadline.Stopped());
}

TEST(Deadline, TheSteadyClockMovesForward) {
  const SearchClock& clock = SteadySearchClock();
  EXPECT_EQ(&clock, &SteadySearchClock());
  const nanoseconds first = clock.Now();
  EXPECT_LE(first, clock.Now());
  EXPECT_FALSE(Deadline(clock, std::nullopt).Expired());
}

}  // namespace
}  // namespace plovix
