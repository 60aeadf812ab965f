// SPDX-License-Identifier: GPL-3.0-or-later
// The time a search runs on: a clock it is given (the steady clock, or one a test drives) and
// the deadline it checks against that clock.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

namespace plovix {

// A monotonic clock for searches. A search reads it from every thread of its pool at once, so
// Now() must be safe to call concurrently.
class SearchClock {
 public:
  using Duration = std::chrono::nanoseconds;
  virtual ~SearchClock() = default;
  // The time since a fixed origin of the clock's own; never less than an earlier reading.
  virtual Duration Now() const = 0;
};

// std::chrono::steady_clock: the clock of every search outside the tests. Lives as long as the
// program.
const SearchClock& SteadySearchClock();

// When a search must stop: once more than `limit_seconds` have passed on `clock` since the
// deadline was made, or once `stop` (if given) reads true, whichever comes first. Without a
// limit it expires only by `stop`, and Expired() does not read the clock. Expired(),
// Stopped() and ElapsedSeconds() may be called from any thread at once; `clock` and `stop`
// must outlive the deadline.
class Deadline {
 public:
  // Relies on: limit_seconds, if given, is more than 0 (any such double, infinity too).
  // `stop` may be set from any thread, or from a signal handler.
  Deadline(const SearchClock& clock, std::optional<double> limit_seconds,
           const std::atomic<bool>* stop = nullptr);

  bool Expired() const;
  // True once `stop` reads true: what ended the search was the stop, not the limit.
  bool Stopped() const;
  // Seconds since the deadline was made, on its clock.
  double ElapsedSeconds() const;

 private:
  const SearchClock& clock_;
  const SearchClock::Duration start_;
  // Compared in floating point: a limit of any size converts without overflow.
  const std::optional<std::chrono::duration<double>> limit_;
  const std::atomic<bool>* const stop_;
};

}  // namespace plovix
