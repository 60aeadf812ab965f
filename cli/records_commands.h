// SPDX-License-Identifier: GPL-3.0-or-later
// The commands over the records library: analyse, sweep and records, and the solve's hook
// that stores what a beam search found.
#pragma once

#include <ostream>
#include <string>

#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/run_output.h"
#include "game/best_line.h"
#include "game/game.h"
#include "game/game_file.h"
#include "search/beam_solver.h"

namespace plovix::cli {

// analyse --game: the game's positions, the fewest hits of any line found from each.
RunOutput AnalyseCommand(const Command& command, const GameFile& game, ProgressOutput progress);

// sweep: one beam search per position of its share, JSON lines out and into the library.
// Each line goes to hooks.write_out as its search ends (a failed write ends the sweep with
// kExitOutputFailed), before the library marks the position searched; a position marked
// already is not searched, and the line kept with its mark is written again.
RunOutput SweepCommand(const Command& command, ProgressOutput progress, const RunHooks& hooks);

// records [list | check | export | import FILE|-]; import reads "-" from `input_fd`.
RunOutput RecordsCommand(const Command& command, int input_fd);

// Offers a beam solve's line to the library (unless --no-records). Returns the one stderr
// line to add when the library fails ("" otherwise): a store failure never fails the solve.
std::string StoreSolvedLine(const Command& command, const GameStart& start,
                            const BeamResult& result, const BeamFit& fit);

}  // namespace plovix::cli
