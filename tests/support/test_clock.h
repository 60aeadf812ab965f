// SPDX-License-Identifier: GPL-3.0-or-later
// A search clock that a test drives, so that a time limit ends a search where the test says,
// whatever the speed of the machine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "search/deadline.h"

namespace plovix::testing {

// Stands still until Advance() moves it; given a step, every reading also moves it on by that
// step, so that a limit of n steps expires at a known reading. Safe to read from any thread.
class TestClock final : public SearchClock {
 public:
  explicit TestClock(Duration step_per_reading = Duration::zero())
      : step_(step_per_reading.count()) {}

  Duration Now() const override {
    reads_.fetch_add(1, std::memory_order_relaxed);
    return Duration(now_.fetch_add(step_, std::memory_order_relaxed));
  }
  void Advance(Duration by) { now_.fetch_add(by.count(), std::memory_order_relaxed); }
  // The readings so far.
  std::int64_t reads() const { return reads_.load(std::memory_order_relaxed); }

 private:
  const Duration::rep step_;
  mutable std::atomic<Duration::rep> now_{0};
  mutable std::atomic<std::int64_t> reads_{0};
};

}  // namespace plovix::testing
