// SIGINT and SIGTERM turned into a stop flag for the time of a search, so that an interrupted
// search still ends on its best result.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace plovix::cli {

// While one lives, the first SIGINT or SIGTERM sets flag() and is remembered in signal(),
// instead of ending the program; from then on a second signal of either kind ends the program
// at once (the same kind by its default action, the other by _exit(128 + signal)). A signal
// that was ignored when it was made stays ignored. Its destructor restores the dispositions
// it found. At most one lives at a time; made and destroyed on one thread, read from any.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // Set once a signal has come: a search's stop flag (BeamOptions::stop).
  const std::atomic<bool>* flag() const;
  // The first signal that came (SIGINT or SIGTERM), or 0.
  int signal() const;

 private:
  static constexpr std::size_t kSignals = 2;
  struct sigaction previous_[kSignals];
  bool installed_[kSignals] = {};
};

}  // namespace plovix::cli
