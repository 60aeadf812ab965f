// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on a test's wait for another thread: generous, longer in the sanitizer builds, and
// reported as a hang when it passes, never as a wrong result. The wait itself ends on the event.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#ifndef PLOVIX_TIMEOUT_SCALE
#error "PLOVIX_TIMEOUT_SCALE comes from tests/CMakeLists.txt"
#endif

namespace plovix::testing {

// The same factor as the tests' own timeouts: sanitizer builds run several times slower.
inline constexpr int kTimeoutScale = PLOVIX_TIMEOUT_SCALE;
// Far beyond any wait of a sound run, and short of the whole test's timeout, so that a hang is
// named by the test rather than killed by ctest.
inline constexpr std::chrono::seconds kHangGuard{60 * kTimeoutScale};
// The same in milliseconds, for the Qt functions that wait.
inline constexpr int kHangGuardMs = static_cast<int>(kHangGuard.count()) * 1000;

// "hang: <what> within 60 s (hang guard)"; `what` says what did not happen ("the worker did
// not end").
inline std::string HangMessage(std::string_view what) {
  return "hang: " + std::string(what) + " within " + std::to_string(kHangGuard.count()) +
         " s (hang guard)";
}

// Looks at `done` every millisecond until it holds (true) or the hang guard passes (false).
// For conditions that no one signals; a condition variable or a future is better where there
// is one.
template <class Done>
bool WaitUntil(Done&& done) {
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace plovix::testing
