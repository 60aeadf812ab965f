// SPDX-License-Identifier: GPL-3.0-or-later
// A beam search as the command line asks for it and words its outcome: the request from the
// options, the memory fit's note and the refusals, in English.
#pragma once

#include <string>

#include "cli/options.h"
#include "cli/run_output.h"
#include "core/board.h"
#include "game/best_line.h"
#include "search/system_memory.h"

namespace plovix::cli {

// The threads a command asks for: --threads, else one per CPU this process may use.
unsigned RequestedThreads(const CliOptions& options);

// What was measured: "the address-space limit leaves 466 MiB for 15 threads".
std::string Measured(const MemoryBound& bound, unsigned threads);

// A beam search's progress as one line: the layer reached, the best clear so far, the time.
std::string BeamProgressText(const BeamProgress& progress);

// The line that says what the memory fit narrowed or lowered, or "".
std::string MemoryNote(const BeamFit& fit);

// A beam search's refusal in English (exit 2 for a board the beam cannot read, else the
// out-of-memory exit), without the program's name, which RunCli adds.
RunOutput BeamRefusalOutput(const BestLineRefusal& refusal);

// The beam request of a command: its board, --width, --time-limit and --threads, on `clock`
// (nothing: the steady clock).
BestLineRequest BeamRequest(const Command& command, const Board& start, const SearchClock* clock);

}  // namespace plovix::cli
