// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-game beam solver: clears a board in as few clicks as it can find, layer by layer
// over every game at once, on the bit-parallel engine and the thread pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "search/beam_options.h"
#include "search/deadline.h"
#include "search/nrpa.h"
#include "search/thread_pool.h"

namespace plovix {

// The repair the default search runs: the kRepair* constants (search/beam_options.h).
RepairOptions DefaultRepair();

// A message naming the problem when `options` cannot be searched with, or nothing.
std::optional<std::string> CheckBeamOptions(const BeamOptions& options);

// The widest beam a search with `options` runs: max_width when its widths grow, else the wider
// of its two widths.
int LargestBeamWidth(const BeamOptions& options);

// An upper bound of the bytes SolveByBeam(start, options, pool) allocates on the heap, for a
// pool of `participants` and a start board of `root_blocks` blocks. Grows linearly with the
// widest beam's width, per position: two boards (96 bytes each) and their orders (4 bytes
// each), a parent index and a click (5 bytes) for each layer (as many as root_blocks at most),
// and the layer's kept set (56 bytes of entries: see beam::LayerMemoryBytes); per participant
// only a small buffer (64 KiB) beyond its share of the width. The thread stacks and what the
// allocator reserves around the bytes asked for are not counted. Pure.
std::uint64_t BeamMemoryBytes(const BeamOptions& options, unsigned participants, int root_blocks);

// The share (in percent) of the available memory that FitBeamWidths lets a beam plan for: the
// rest is left for what BeamMemoryBytes does not count and for the rest of the system.
inline constexpr std::uint64_t kBeamMemorySharePercent = 80;

// `options` with its widths (width, restart_width and max_width) halved together, each at
// least 1, until BeamMemoryBytes fits within kBeamMemorySharePercent of `available_bytes`, or
// all are 1. Their ratio is kept while they are above 1; options that fit come back unchanged.
// Pure.
BeamOptions FitBeamWidths(const BeamOptions& options, unsigned participants, int root_blocks,
                          std::uint64_t available_bytes);

// Searches for the shortest clear of `start`. Requires IsPackable(start) and valid options
// (both asserted; the callers check them first). The board may be unsettled: holes under
// blocks and clusters present are resolved by the first click, as a live click would.
// Every beam keeps its width's best positions of each layer by the number of same-colour
// regions left (see BeamRanking), ties broken by the board's seeded hash and then by the path
// to it; positions that repeat are merged, and of the clicks of one colour stacked in one
// column only the lowest is tried, since they all leave the same board. The result
// depends on the options only, never on the number of threads or the machine's speed (the
// work budget included; while no time limit or stop cuts it short). The result always clears
// the board: when the budget, the time limit or the stop cuts the first beam short, its best
// position is finished greedily.
// `progress`, if set, is called on the calling thread between layers. Runs the layers on
// `pool`, which the caller must not use meanwhile. The time limit and the elapsed time of the
// progress reports are read on `clock`, from the pool's threads too. Its memory stays within
// BeamMemoryBytes; when an allocation fails (on any thread of the pool) the search ends and
// the std::bad_alloc is thrown on the calling thread, the pool still usable.
BeamResult SolveByBeam(const Board& start, const BeamOptions& options, ThreadPool& pool,
                       const std::function<void(const BeamProgress&)>& progress = {},
                       const SearchClock& clock = SteadySearchClock());

}  // namespace plovix
