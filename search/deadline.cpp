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

Deadline::Deadline(const SearchClock& clock, std::optional<double> limit_seconds)
    : clock_(clock), start_(clock.Now()), limit_(limit_seconds) {}

bool Deadline::Expired() const {
  return limit_ && std::chrono::duration<double>(clock_.Now() - start_) > *limit_;
}

double Deadline::ElapsedSeconds() const {
  return std::chrono::duration<double>(clock_.Now() - start_).count();
}

}  // namespace plovix
