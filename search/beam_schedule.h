// The beam solver's schedule: which beams run, at which widths and rankings, in which order,
// until when, and which game of theirs is the result.
//
// What the schedule guarantees (RunBeamSchedule):
// - The first beam at `width`, then, with restart_along_best, beams of `restart_width` from
//   every position of the best game found, in order; with a time limit and grow_width, every
//   ranking of kGrowRankings in turn, each along its own best game, then both widths doubled
//   up to max_width, until the time runs out or a first beam proves its clear the shortest.
// - The result is the shortest game of all (the first ranking's of equal ones), and depends on
//   the options only, never on the number of threads, while no time limit or stop cuts it
//   short; each layer is exact and thread-independent (see search/beam_layer.h).
// - The result always clears the board: when the time runs out before any clear is found,
//   the first beam's best position is finished greedily.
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
