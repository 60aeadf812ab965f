// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP turned into a stop flag for the time of a search, so that an
// interrupted search still ends on its best result; and held from then until the output is
// written, so that the line, the save and the output are never cut.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace plovix::cli {

// Blocks the stop signals (SIGINT, SIGTERM, SIGHUP) on the calling thread. A thread started
// from it afterwards inherits the block, so a search's pool started after this call never takes
// one: a stop signal then waits (pending) until a StopOnSignals takes it on this thread, or
// until ReleaseStopSignals. Any thread; affects the calling one.
void HoldStopSignals();

// Unblocks the stop signals on the calling thread: one held meanwhile acts now, with the
// disposition then in force (by default it ends the program, as it would have when it came).
// Called once the output is written.
void ReleaseStopSignals();

// How a command that a stop signal ended exits: 128 + the signal, as a shell reports a program
// it ended (kExitHungUp, kExitInterrupted, kExitTerminated); 0 for no signal. The one mapping
// of every command.
int StopSignalExit(int signal);

// While one lives, the stop signals are unblocked on the thread that made it, and the first
// SIGINT, SIGTERM or SIGHUP sets flag() and is remembered in signal(), instead of ending the
// program; from then on a second signal of any of them ends the program at once (the same kind
// by its default action, another by _exit(128 + signal)). A signal that was ignored when it was
// made stays ignored. Its destructor puts back the signal mask it found on its thread (held, when
// HoldStopSignals ran before), then the dispositions it found. At most one lives at a time;
// made and destroyed on one thread, read from any.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // Set once a signal has come: a search's stop flag (BeamOptions::stop).
  const std::atomic<bool>* flag() const;
  // The first signal that came (SIGINT, SIGTERM or SIGHUP), or 0.
  int signal() const;

 private:
  static constexpr std::size_t kSignals = 3;
  struct sigaction previous_[kSignals];
  bool installed_[kSignals] = {};
  sigset_t previous_mask_;
};

}  // namespace plovix::cli
