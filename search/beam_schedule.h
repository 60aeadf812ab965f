// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver's schedule: which beams run, at which widths and rankings, in which order,
// until when, and which game of theirs is the result.
//
// What the schedule guarantees (RunBeamSchedule):
// - The default schedule: with a work budget, a probe beam of probe_width whose work per
//   position fits the widths to the budget; the first beam at `width` (or narrower), then,
//   with restart_along_best, beams of `restart_width` (or narrower) from every position of the
//   best game found, in order. No layer starts that the budget is predicted not to pay for.
// - With a time limit and grow_width, after the default schedule: every ranking of
//   kGrowRankings in turn at twice the widths that ran, each along its own best game, then
//   both widths doubled up to max_width, until the time runs out or a first beam proves its
//   clear the shortest. These rounds only replace the default schedule's game by a shorter
//   one, so a limit the default schedule fits in never gives a longer game.
// - The result is the shortest game of all (the default schedule's of equal ones), and
//   depends on the options only, never on the number of threads or the machine's speed (the
//   budget counts work, not time), while no time limit or stop cuts it short; each layer is
//   exact and thread-independent (see search/beam_layer.h).
// - The result always clears the board: when the budget or the time runs out before any clear
//   is found, the best position of the beam cut short is finished greedily.
// - The time limit and the stop flag are read between layers and, through the layers, per
//   chunk of parents; a stop is told from a time limit once the pool is idle.
// - Progress is reported on the calling thread between layers; exceptions from the layers
//   (std::bad_alloc on any participant) propagate to the caller.
#pragma once

#include <functional>

#include "core/board.h"
#include "search/beam_solver.h"
#include "search/deadline.h"
#include "search/thread_pool.h"

namespace plovix::beam {

// SolveByBeam once its arguments are checked: requires IsPackable(start) and valid options.
// Runs the layers on `pool`, which the caller must not use meanwhile; reads the time limit on
// `clock`.
BeamResult RunBeamSchedule(const Board& start, const BeamOptions& options, ThreadPool& pool,
                           const std::function<void(const BeamProgress&)>& progress,
                           const SearchClock& clock);

}  // namespace plovix::beam
