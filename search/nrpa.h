// SPDX-License-Identifier: GPL-3.0-or-later
// Nested rollout policy adaptation on the fast engine, and the repair of a known clear by it:
// playouts drawn from a learned policy over move codes, searched again from every cut point
// of the line, keeping any shorter clear.
//
// What it guarantees:
// - Every line it returns clears its root on the fast engine (each playout runs until no
//   block is left, and every click removes at least the block clicked).
// - Without a deadline the result depends on the options and the input line alone: each run
//   draws from its own fixed seed, spends a budget of work counted in simulated moves (never
//   a clock), and the runs of a repair are combined in a fixed order, so the same line comes
//   on any machine, load and number of participants.
// - A repair never returns a longer line than it was given.
#pragma once

#include <cstdint>
#include <vector>

#include "core/board.h"
#include "core/fast_engine.h"
#include "search/deadline.h"
#include "search/task_runner.h"

namespace plovix {

// Clicks as cell indices, CellIndex(col, row), in order from a root.
using NrpaLine = std::vector<std::uint8_t>;

// What the policy tells moves apart by. kCell: the cell and its colour. kCellBelow adds the
// colour of the block under the clicked one (or the floor), which says what the column's fall
// will bring together.
enum class NrpaCode { kCell, kCellBelow };

struct NrpaOptions {
  int level = 2;         // nesting levels, 1 .. 6; level 1 adapts over plain playouts
  int iterations = 100;  // children per level, >= 1
  double alpha = 1.0;    // the adaptation's step
  NrpaCode code = NrpaCode::kCellBelow;
  std::uint64_t seed = 0;  // of the playouts' random draws
  // The work the run may spend, in simulated moves (those of its playouts and of its
  // adaptations): the run ends after the playout that reaches it. >= 1.
  std::uint64_t work = 1'000'000;
};

struct NrpaRun {
  NrpaLine line;           // the shortest clear found (the seed line if nothing beat it)
  std::uint64_t work = 0;  // simulated moves spent
};

// One NRPA search from `root` (any packed board: the first click settles it). When `seed_line`
// (a clear of `root`) is given, the top level starts from it as its best line and adapts its
// policy to it first, so the search begins around it. Stops at its work budget, or when
// `deadline` (if given) expires. Requires the options in range (asserted). Pure apart from the
// deadline; one call per thread, no shared state.
NrpaRun RunNrpa(const FastEngine& engine, const PackedBoard& root, const NrpaLine& seed_line,
                const NrpaOptions& options, const Deadline* deadline = nullptr);

struct RepairOptions {
  // The options of every run; each run's seed and work are derived from them.
  NrpaOptions nrpa;
  // Runs per cut point, each from a seed of its own, >= 1. A run from a cut point that leaves
  // a suffix of n clicks of a line of m spends nrpa.work * n / m at most (at least 1), so that
  // runs of short suffixes draw about as many playouts as long ones.
  int runs_per_cut = 1;
  // The work the whole repair may spend: a round of runs over every cut point starts only if
  // its runs' budgets fit what is left. >= 1.
  std::uint64_t work_budget = 100'000'000;
  // Suffixes shorter than this are not searched again (the beam's restarts have been there).
  int min_suffix = 3;
  // Rounds in a row that may shorten nothing before the repair ends (each round draws from
  // seeds of its own), >= 1.
  int idle_rounds = 1;
  // A round that shortens nothing takes the first other line as short as the line (in the
  // order above), if any, for the next round to go along.
  bool take_equal = false;
};

struct RepairResult {
  NrpaLine line;           // no longer than the line given; a clear of the start
  std::uint64_t work = 0;  // simulated moves spent over all runs
  int rounds = 0;          // rounds of runs over the cut points
  int improvements = 0;    // rounds that shortened the line
};

// Repairs `line`, a clear of `start`: runs NRPA from every cut point k of it (the position
// after its first k clicks, suffixes of min_suffix clicks or more), seeded with the line's own
// suffix, runs_per_cut runs each, shared among `runner`'s participants. The shortest clear of
// a round (ties: the earliest cut point, then the lowest run) replaces the line when shorter,
// and a new round runs along the line while the budget lasts, until idle_rounds rounds in a
// row have shortened nothing. With a `deadline`, the runs stop when it expires and the best line
// found by then is kept. Requires IsPackable(start) and `line` a clear of it on the fast engine
// (asserted).
RepairResult RepairLine(const FastEngine& engine, const Board& start, const NrpaLine& line,
                        const RepairOptions& options, TaskRunner& runner,
                        const Deadline* deadline = nullptr);

// The work a round over `line_length` clicks spends at most (its runs' budgets), before the
// overshoot of each run's last playout.
std::uint64_t RepairRoundWork(const RepairOptions& options, int line_length);

}  // namespace plovix
