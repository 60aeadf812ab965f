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
#include "cli/run_output.h"

namespace plovix::cli {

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
