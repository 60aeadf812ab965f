// SPDX-License-Identifier: GPL-3.0-or-later
// The steady clock behind SearchClock, and the deadline's checks.
#include "search/deadline.h"

namespace plovix {
namespace {

class SteadyClock final : public SearchClock {
 public:
  Duration Now() const override {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace

const SearchClock& SteadySearchClock() {
  static const SteadyClock clock;
  return clock;
}

// A signal handler may set the stop flag only if it is lock-free.
static_assert(std::atomic<bool>::is_always_lock_free);

Deadline::Deadline(const SearchClock& clock, std::optional<double> limit_seconds,
                   const std::atomic<bool>* stop)
    : clock_(clock), start_(clock.Now()), limit_(limit_seconds), stop_(stop) {}

bool Deadline::Expired() const {
  if (Stopped()) return true;
  return limit_ && std::chrono::duration<double>(clock_.Now() - start_) > *limit_;
}

bool Deadline::Stopped() const {
  // Acquire, and read once per chunk of a layer, so its cost does not show: what the setter
  // wrote before the flag (which signal came) is seen by whoever the search ends on.
  return stop_ != nullptr && stop_->load(std::memory_order_acquire);
}

double Deadline::ElapsedSeconds() const {
  return std::chrono::duration<double>(clock_.Now() - start_).count();
}

}  // namespace plovix
