// SPDX-License-Identifier: GPL-3.0-or-later
// The handler only touches lock-free atomics and calls _exit: what a signal handler may do,
// on whichever thread the signal lands (a search held by HoldStopSignals gets it on the thread
// that made the guard). Holding is the signal mask: a blocked signal waits in the kernel,
// whatever the thread, until it is unblocked.
#include "cli/stop_signals.h"

#include <unistd.h>

#include <cassert>

#include "cli/run_output.h"

namespace plovix::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kStopSignals) sigaddset(&set, number);
  return set;
}

std::atomic<bool> stop_flag{false};
std::atomic<int> first_signal{0};
bool guard_alive = false;  // only the thread that makes and destroys guards reads it
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

void OnStopSignal(int number) {
  int none = 0;
  // A second signal that reaches the handler is of the other kind (SA_RESETHAND gave the
  // first kind its default action back), or raced the first on another thread.
  if (!first_signal.compare_exchange_strong(none, number)) _exit(128 + number);
  // Release: a search that sees the flag (an acquire load) sees the signal too.
  stop_flag.store(true, std::memory_order_release);
}

static_assert(kExitHungUp == 128 + SIGHUP && kExitInterrupted == 128 + SIGINT &&
                  kExitTerminated == 128 + SIGTERM,
              "the exit table names each stop signal's exit");

}  // namespace

int StopSignalExit(int signal) {
  switch (signal) {
    case SIGHUP:
      return kExitHungUp;
    case SIGINT:
      return kExitInterrupted;
    case SIGTERM:
      return kExitTerminated;
    default:
      return signal == 0 ? kExitOk : 128 + signal;
  }
}

void HoldStopSignals() {
  const sigset_t stop = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

void ReleaseStopSignals() {
  const sigset_t stop = StopSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

StopOnSignals::StopOnSignals() {
  assert(!guard_alive);
  guard_alive = true;
  stop_flag.store(false);
  first_signal.store(0);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // All blocked while the handler runs on a thread; a slow system call in progress restarts.
  action.sa_mask = StopSignalSet();
  // SA_RESETHAND is the sign bit of the int field on Linux.
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  for (std::size_t i = 0; i < kSignals; ++i) {
    // An ignored signal is the caller's choice (nohup, a shell's background job): kept.
    if (sigaction(kStopSignals[i], nullptr, &previous_[i]) != 0 ||
        previous_[i].sa_handler == SIG_IGN) {
      continue;
    }
    installed_[i] = sigaction(kStopSignals[i], &action, nullptr) == 0;
  }
  // Last: a signal held since HoldStopSignals reaches the handler now, and stops the search
  // before it starts.
  const sigset_t stop = StopSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &stop, &previous_mask_);
}

StopOnSignals::~StopOnSignals() {
  // First: with the mask of a held search back, a signal from now on waits for
  // ReleaseStopSignals instead of meeting the default action restored below.
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  for (std::size_t i = 0; i < kSignals; ++i) {
    if (installed_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
  guard_alive = false;
}

const std::atomic<bool>* StopOnSignals::flag() const {
  return &stop_flag;
}

int StopOnSignals::signal() const {
  return first_signal.load(std::memory_order_acquire);
}

}  // namespace plovix::cli
