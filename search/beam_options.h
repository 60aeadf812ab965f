// SPDX-License-Identifier: GPL-3.0-or-later
// What a beam search is asked and what it answers: its constants, its ranking, its options,
// its progress and its result. Values only, so that the layer, the schedule and the solver's
// entry point share them without including each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/move_log.h"
#include "search/nrpa.h"

namespace plovix {

// The widths used when none is given: a wide first beam, then narrower restarts along its
// game, chosen so that every accepted start sequence is solved in seconds on a many-core
// desktop. Spending the time on the first beam found more than spending it on the restarts
// (figures: docs/beam-tuning.md, "Default budget").
inline constexpr int kDefaultBeamWidth = 1 << 19;
inline constexpr int kDefaultRestartWidth = 1 << 16;
// The widest beam accepted. Memory grows linearly with the width (see BeamMemoryBytes), most
// of it the boards and the paths, and hardly with the threads; this bound keeps a run within
// the memory of an ordinary desktop (figures: docs/beam-tuning.md, "Memory").
inline constexpr int kMaxBeamWidth = 1 << 21;
// The work a search spends, in units of one simulated move: every move its layers simulate,
// plus kLayerWork for each layer run, the fixed cost of handing a layer's phases to the pool
// (measured on fifteen threads, about the time of that many moves), which a beam of few
// positions pays more than its moves. Counted alike on any number of threads, so that a
// budget of work ends a search at the same point on any machine.
inline constexpr std::uint64_t kLayerWork = 16384;
// The work the default schedule spends at most: every accepted start sequence runs its whole
// default schedule within it, and any board ends within about ten seconds on fifteen cores
// (figures: docs/beam-tuning.md, "The work budget").
inline constexpr std::uint64_t kDefaultWorkBudget = 500'000'000;
// The width of the probe beam that measures a board's work per position before the widths
// are fitted to the budget: about a five-hundredth of the default first beam's work.
inline constexpr int kProbeWidth = 1024;
// The share of the budget (in percent) the first beam is fitted to, as many layers as the
// probe's game has clicks (more than the first beam's: 1.0 to 1.5 times as many measured); the
// restarts get the rest.
inline constexpr std::uint64_t kFirstBeamSharePercent = 70;
// The share (in percent) of the full-width layers of the restarts along a game of n clicks,
// n * n / 2, that their work is predicted as: each restart's beam starts from one position and
// many end early at their bound (34 to 64 % measured on the start sequences).
inline constexpr std::uint64_t kRestartWorkPercent = 60;

// The repair of the default search's line by NRPA (see RepairLine): level 3 of 30 iterations
// per run, one run per cut point of at most kRepairRunWork simulated moves (fewer on shorter
// suffixes), rounds along the line until kRepairIdleRounds rounds in a row shorten nothing or
// kRepairWorkBudget is spent (a round that shortens nothing goes on along another line as
// short, if it found one), moves coded by their cell and colour. It found shorter lines
// than the beam's where a portfolio of NRPA runs from the start beside the beam found none at
// the same work (figures: docs/beam-tuning.md, "The repair by NRPA").
inline constexpr int kRepairLevel = 3;
inline constexpr int kRepairIterations = 30;
inline constexpr std::uint64_t kRepairRunWork = 3'000'000;
inline constexpr std::uint64_t kRepairWorkBudget = 50'000'000;
inline constexpr int kRepairIdleRounds = 20;

inline constexpr int kMaxScarceWeight = 4;
inline constexpr int kMaxNearQuarters = 3;
// The board terms' weights run -kMaxTermHundredths .. kMaxTermHundredths, the empty columns'
// -kMaxEmptyColumnHundredths .. kMaxEmptyColumnHundredths (the beam measured better as its
// weight grew, at the widest widths tried).
inline constexpr int kMaxTermHundredths = 50;
inline constexpr int kMaxEmptyColumnHundredths = 200;

// How a beam ranks its positions.
struct BeamRanking {
  // A position's score is the number of same-colour regions left plus this many (0 ..
  // kMaxScarceWeight) per block of a colour with fewer than four blocks left: each of those
  // still takes a click of its own, which a region count does not see.
  int scarce_weight = 0;
  // Positions of one score are ordered by a hash of the board mixed with this seed: another
  // seed keeps other positions at the cut-off score, and so reaches other games, at no cost.
  std::uint32_t tie_seed = 0;
  // Quarters of a region (0 .. kMaxNearQuarters) taken off the score per pair of one colour
  // that one click can join (PackedBoard::CountNearPairs): two in a column with another colour
  // between them, and two at diagonal neighbours. Both 0: the regions alone. The defaults give
  // about one hit fewer than the regions alone at every width measured (see beam::ScoreOf).
  int gapped_quarters = 1;
  int diagonal_quarters = 3;
  // Hundredths of a region added to the score (taken off when negative) per unit of a term of
  // the board's columns and colours (PackedBoard::ColumnProfile): per colour still present,
  // per empty column, per block of the mean column height (the blocks over 16), per block
  // between the tallest and the lowest non-empty column, per block of the lowest non-empty
  // column. Each -kMaxTermHundredths .. kMaxTermHundredths (the empty columns'
  // -kMaxEmptyColumnHundredths .. kMaxEmptyColumnHundredths); all 0: none of them. The default,
  // a region off per empty column, was chosen inside the beam by its own hits;
  // the other terms gained no more at the default search's widths (figures:
  // docs/beam-tuning.md, "The board terms"). A click never fills an empty column, so this
  // term never ranks a clear below its parent.
  int colour_hundredths = 0;
  int empty_column_hundredths = -100;
  int height_hundredths = 0;
  int spread_hundredths = 0;
  int lowest_hundredths = 0;
  // A child whose click cleared a region (removed more than the clicked block) scores at most
  // its parent's score: a ranking that prices near pairs or a board's shape above a clear
  // would have the beam keep blocks rather than clear them. Off by default: with the default
  // weights it changed no line of the default search measured, for a sixth more instructions
  // per child (figures: docs/beam-tuning.md, "The board terms").
  bool clear_holds_parent = false;

  bool near_pairs() const { return gapped_quarters != 0 || diagonal_quarters != 0; }
  // The empty columns are the only board term (PackedBoard::EmptyColumns counts them alone).
  bool empty_columns_alone() const {
    return empty_column_hundredths != 0 && colour_hundredths == 0 && height_hundredths == 0 &&
           spread_hundredths == 0 && lowest_hundredths == 0;
  }
  bool board_terms() const {
    return colour_hundredths != 0 || empty_column_hundredths != 0 || height_hundredths != 0 ||
           spread_hundredths != 0 || lowest_hundredths != 0;
  }
  // Whether the score takes more than the regions (and the scarce blocks).
  bool beyond_regions() const { return near_pairs() || board_terms() || clear_holds_parent; }
  friend bool operator==(const BeamRanking&, const BeamRanking&) = default;
};
// The regions alone, with `scarce_weight` per scarce block and `tie_seed`: none of the terms.
constexpr BeamRanking RegionsAlone(int scarce_weight, std::uint32_t tie_seed = 0) {
  BeamRanking r;
  r.scarce_weight = scarce_weight;
  r.tie_seed = tie_seed;
  r.gapped_quarters = 0;
  r.diagonal_quarters = 0;
  r.colour_hundredths = 0;
  r.empty_column_hundredths = 0;
  r.height_hundredths = 0;
  r.spread_hundredths = 0;
  r.lowest_hundredths = 0;
  r.clear_holds_parent = false;
  return r;
}
// One turn of a time-limited search after the default schedule: a first beam ranked by
// `ranking` at the default schedule's first-beam width times 2^width_doublings, then restarts
// along that ranking's own best game at the default's restart width times
// 2^restart_doublings (kNoRestarts: the first beam alone). A ranking's first beam runs once
// per width: a turn at a width its ranking already ran only restarts.
inline constexpr int kNoRestarts = -1;
struct GrowTurn {
  BeamRanking ranking;
  int width_doublings = 1;
  int restart_doublings = 1;
};
// The turns of a time-limited search, in this order; after them, rounds of every ranking of
// the table (in the order of their first turn) at twice the widest widths of the round before,
// up to max_width. First the near pairs with a scarce weight of 1 at four times the default
// widths (alone the shortest of all the candidates), then at twice them the near pairs with
// seed 1, with one and two quarters per gapped and diagonal pair, with seed 0, and the regions
// alone with scarce weight 2 (RegionsAlone: none of the other terms), each failing on other
// boards: the order a greedy cover of random boards chose within a minute's work on four
// cores (figures: docs/beam-tuning.md, "The time-limited rounds"). The rankings with the near
// pairs take the default's empty columns too. A new ranking is one more row.
inline constexpr GrowTurn kGrowTurns[] = {
    {{1, 0}, 2, 2}, {{0, 1}, 1, 1}, {{0, 0, 1, 2}, 1, 1}, {{0, 0}, 1, 1}, {RegionsAlone(2), 1, 1},
};

struct BeamOptions {
  // Positions kept per layer by the first beam, 1 .. kMaxBeamWidth.
  int width = kDefaultBeamWidth;
  // After the first full clear, beams of `restart_width` positions (1 .. kMaxBeamWidth)
  // restart from every position of the best game found so far, in order, and keep any
  // shorter finish (see take_equal_finishes).
  bool restart_along_best = true;
  int restart_width = kDefaultRestartWidth;
  // Restarts also take a finish as short as the best game's, and go on along it: another
  // game of the same length leads the next restarts through other positions, which finds
  // shorter games for a little more time (figures: docs/beam-tuning.md, "Equal finishes").
  bool take_equal_finishes = true;
  BeamRanking ranking;
  // Stops the search at this many seconds (> 0) on the search's clock and returns the best
  // game found so far; nothing means no limit.
  std::optional<double> time_limit_seconds;
  // With a time limit: once the default schedule (`width`, `restart_width` and `ranking`, within
  // work_budget) is done, the turns of kGrowTurns run in order from the widths that ran, each
  // ranking restarting along the best game its own beams found, then rounds of the table's
  // rankings at twice the widths (up to max_width), and so on until the time runs out or a
  // first beam proves its clear the shortest (see BeamResult::optimal; beam::PlanGrowth gives
  // the whole order); the shortest game of all is returned, the default schedule's of equal
  // ones. So a limit the default schedule fits in never gives a longer game than no limit.
  bool grow_width = false;
  // The widest beam a growing search runs, 1 .. kMaxBeamWidth and at least both widths:
  // FitBeamWidths lowers it to what the memory holds.
  int max_width = kMaxBeamWidth;
  // Once it reads true the search ends as on its time limit (with or without one), and says
  // so in BeamResult::interrupted. May be set from any thread or from a signal handler; must
  // outlive the search.
  const std::atomic<bool>* stop = nullptr;
  // The work (see kLayerWork) the default schedule may spend, > 0; nothing means no bound.
  // With a budget, a probe beam of `probe_width` (1 .. kMaxBeamWidth) runs first when the
  // first beam is wider: its game is kept if shortest, and from its work per position the
  // first beam's width is halved until the first beam is predicted to fit
  // kFirstBeamSharePercent of the budget; after the first beam, from its own work per
  // position, the restarts' width is halved until they are predicted to fit the rest. Any beam then
  // ends before a layer the budget cannot pay, and the search with it: the best clear found so far
  // is the result (a cut first beam is finished greedily). The result depends on the options alone,
  // never on the threads or the machine's speed; a growing search's rounds after the default
  // schedule are bounded by the time limit alone.
  std::optional<std::uint64_t> work_budget = kDefaultWorkBudget;
  int probe_width = kProbeWidth;
  // Once the default schedule has a clear (and before a growing search's rounds), NRPA
  // searches again from the cut points of its line and keeps any shorter clear (see
  // RepairLine). Its work is counted apart from work_budget, in simulated moves too, so the
  // line stays the same on any machine. Nothing: no repair.
  std::optional<RepairOptions> repair;
};

// The widths of one round of a search: its first beam and its restarts.
struct BeamRound {
  int width = 0;
  int restart_width = 0;   // 0: a growing round of first beams alone
  bool completed = false;  // it ran to its end, not cut by the budget, the time or the stop
};

// What the search is doing, reported to a progress callback between layers.
struct BeamProgress {
  int width = 0;       // width of the running beam
  int start_step = 0;  // the beam starts after this many clicks of the game it restarts along
  int layer = 0;       // clicks from the start board reached by the running beam
  int best_hits = -1;  // clicks of the best full clear so far; -1 while none is known
  double elapsed_seconds = 0;  // since the search began, on its clock
  // The round the beam belongs to, as BeamResult::rounds counts them from 1: 1 the default
  // schedule (its probe, first beam and restarts), 2 and on each width of a growing search.
  // It never decreases during a search, while `layer` goes back at each beam's start.
  int round = 1;
};

struct BeamResult {
  // The clicks in order (each cell 0 .. 15 both ways). Each removes a block on the fast engine;
  // replayed from the start board they leave `blocks_left` blocks.
  std::vector<Click> clicks;
  int blocks_left = 0;
  // True when the time limit ended the search before its schedule was done.
  bool timed_out = false;
  // True when BeamOptions::stop ended it before its schedule was done (timed_out is then
  // false): the clicks are still the best full clear found by then.
  bool interrupted = false;
  // Positions expanded and moves simulated over the whole search.
  std::uint64_t expanded = 0;
  std::uint64_t simulated = 0;
  // The first beam's width in the last round of first beam and restarts that ran to its end
  // (0 if none did).
  int completed_width = 0;
  // True when a first beam dropped no position on its way to the clear: it was an exhaustive
  // breadth-first search, so no shorter clear exists (barring a 64-bit hash collision while
  // merging, which could only have hidden one). A time-limited search stops there.
  bool optimal = false;
  // True when the work budget narrowed the default schedule's widths or ended it early.
  bool budget_limited = false;
  // The work spent (see kLayerWork), the same on any number of threads.
  std::uint64_t work = 0;
  // The repair's: the moves its runs simulated, and the default schedule's clicks before it
  // (0 when no repair ran).
  std::uint64_t repair_work = 0;
  int hits_before_repair = 0;
  // The rounds that ran, in order: the default schedule's (with the widths the budget left
  // it), then a growing search's, one per run of its turns at the same widths (see
  // beam::PlanGrowth).
  std::vector<BeamRound> rounds;
};

}  // namespace plovix
