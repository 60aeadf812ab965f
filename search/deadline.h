// The time a search runs on: a clock it is given (the steady clock, or one a test drives) and
// the deadline it checks against that clock.
#pragma once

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
// deadline was made. Without a limit it never expires, and Expired() does not read the clock.
// Expired() and ElapsedSeconds() may be called from any thread at once; `clock` must outlive
// the deadline.
class Deadline {
 public:
  // Relies on: limit_seconds, if given, is more than 0 (any such double, infinity too).
  Deadline(const SearchClock& clock, std::optional<double> limit_seconds);

  bool Expired() const;
  // Seconds since the deadline was made, on its clock.
  double ElapsedSeconds() const;

 private:
  const SearchClock& clock_;
  const SearchClock::Duration start_;
  // Compared in floating point: a limit of any size converts without overflow.
  const std::optional<std::chrono::duration<double>> limit_;
};

}  // namespace plovix
