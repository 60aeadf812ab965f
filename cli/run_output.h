// SPDX-License-Identifier: GPL-3.0-or-later
// How a command of the headless tool ends: its exit codes and its buffered output, shared by
// every command.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "search/deadline.h"
#include "search/system_memory.h"

namespace plovix::cli {

constexpr int kExitOk = 0;
// The output could not be written (a full disk, a closed pipe, a closed standard output).
constexpr int kExitOutputFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitRefusedSequence = 3;
// The search cannot get the memory (or the threads) it needs; one line says what to lower.
constexpr int kExitOutOfMemory = 4;
// The records library cannot be opened or read, or its check found damage (records commands).
constexpr int kExitRecordsFailed = 5;
// The longest JSON lines file records import reads.
inline constexpr std::size_t kMaxImportBytes = std::size_t{1} << 30;
// A beam search ended by SIGHUP (128 + 1), SIGINT (128 + 2) or SIGTERM (128 + 15): the best
// line found so far is printed as usual, and one line on standard error says it was
// interrupted.
constexpr int kExitHungUp = 129;
constexpr int kExitInterrupted = 130;
constexpr int kExitTerminated = 143;

// What a run prints and how it ends. On failure `out` is empty and `err` holds one line.
struct RunOutput {
  int exit_code = kExitOk;
  std::string out;
  std::string err;
};

// Takes one whole piece of a command's standard output; returns 0, or the errno of the write
// that failed.
using OutputWriter = std::function<int(std::string_view text)>;

// What a run depends on besides its command and its input, for a test to set: the clock a beam
// search reads its time limit and progress on, and a call made on the calling thread once a
// beam search has ended (the stop signals held), before its report is built.
struct RunHooks {
  const SearchClock* clock = nullptr;  // nothing: SteadySearchClock()
  std::function<void()> after_search;
  // Where a command that streams (sweep) writes each piece of its standard output as soon as
  // it is whole; a write that fails ends the command. Nothing: appended to RunOutput::out.
  OutputWriter write_out;
  // The memory figures a sweep's beam is fitted to; nothing: the system's (ReadMemoryReadings).
  std::function<MemoryReadings()> read_memory;
};

// A failure: exit `code`, nothing on standard output, `message` as one line on standard error.
inline RunOutput Fail(int code, std::string message) {
  return RunOutput{code, "", std::move(message) + "\n"};
}

}  // namespace plovix::cli
