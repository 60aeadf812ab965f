// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the headless tool, run to completion with their output buffered.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "cli/options.h"
#include "cli/progress_line.h"
#include "core/board.h"
#include "game/best_line.h"
#include "search/deadline.h"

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

// What a run depends on besides its command and its input, for a test to set: the clock a beam
// search reads its time limit and progress on, and a call made on the calling thread once a
// beam search has ended (the stop signals held), before its report is built.
struct RunHooks {
  const SearchClock* clock = nullptr;  // nothing: SteadySearchClock()
  std::function<void()> after_search;
};

// The board named by a --board value, or the failure to report (exit 2, one line).
struct LoadedBoard {
  std::optional<Board> board;
  RunOutput failure;
};

// A beam search's refusal in English (exit 2 for a board the beam cannot read, else the
// out-of-memory exit), without the program's name, which RunCli adds.
RunOutput BeamRefusalOutput(const BestLineRefusal& refusal);

// A beam search's progress as one line: the layer reached, the best clear so far, the time.
std::string BeamProgressText(const BeamProgress& progress);

// The stderr line that says a beam's widths were narrowed or its threads lowered to fit the
// memory, or "" when neither.
std::string BeamMemoryNote(const BeamFit& fit);

// A --board value: a board code, else the board file, or "-" for `input_fd`.
LoadedBoard LoadBoardSource(const std::string& path, int input_fd);

// Runs a parsed command; the file descriptor `input_fd` is read when the board comes from "-"
// (it is neither closed nor read past what the board needs). A long search writes its
// progress to `progress` while it runs, if given (the only output not buffered): on a
// terminal always, elsewhere only with --progress. A search
// that runs out of memory, or whose threads cannot start, ends with kExitOutOfMemory. A beam
// solve holds the stop signals on the calling thread (HoldStopSignals) from before its search
// to its return, so that what it reports is whole: the caller writes the output, then calls
// ReleaseStopSignals. With `--save=-` the game file is the output and the report goes to `err`.
RunOutput RunCommand(const Command& command, int input_fd, ProgressOutput progress = {},
                     const RunHooks& hooks = {});

// Parses the arguments after the program name and runs them.
RunOutput RunCli(std::span<const std::string> args, int input_fd, ProgressOutput progress = {},
                 const RunHooks& hooks = {});

}  // namespace plovix::cli
