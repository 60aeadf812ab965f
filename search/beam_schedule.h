// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver's schedule: which beams run, at which widths and rankings, in which order,
// until when, and which game of theirs is the result.
//
// What the schedule guarantees (RunBeamSchedule):
// - The default schedule: with a work budget, a probe beam of probe_width whose work per
//   position fits the widths to the budget; the first beam at `width` (or narrower), then,
//   with restart_along_best, beams of `restart_width` (or narrower) from every position of the
//   best game found, in order. No layer starts that the budget is predicted not to pay for.
// - With a time limit and grow_width, after the default schedule: the turns of PlanGrowth in
//   order, each ranking along its own best game, until the time runs out or a first beam
//   proves its clear the shortest. These rounds only replace the default schedule's game by a
//   shorter one, so a limit the default schedule fits in never gives a longer game.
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
//
// The default schedule is a plan of stages, each run only while the ones before it ran whole:
// the probe, the first beam, the restarts along the first beam's game; each stage may only
// replace the line by a shorter one. A stage added after the beam goes at the end of that
// plan (Schedule::RunDefault in beam_schedule.cpp), before a time limit's growing rounds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/board.h"
#include "search/beam_options.h"
#include "search/deadline.h"
#include "search/thread_pool.h"

namespace plovix::beam {

// The work a search may spend and has spent (see kLayerWork), and what the next layer is
// predicted to cost: the moves per parent of the last layer run whole (rounded up), as many as
// a board has cells before any. A value; one thread.
class WorkBudget {
 public:
  // `limit` (> 0): the work that may be spent; nothing: no bound.
  explicit WorkBudget(std::optional<std::uint64_t> limit) : limit_(limit) {}

  std::uint64_t spent() const { return spent_; }
  bool bounded() const { return limit_.has_value(); }
  // The work that may be spent in all; requires bounded().
  std::uint64_t limit() const { return *limit_; }
  // What the limit leaves, 0 once spent past it; requires bounded().
  std::uint64_t left() const { return *limit_ - std::min(spent_, *limit_); }

  // A layer run whole: its `moves` and kLayerWork are spent, and its moves per parent (of
  // `parents` >= 1) predict the next layer's.
  void PayLayer(std::uint64_t moves, std::uint64_t parents);
  // The moves of a layer cut short: spent, but they predict nothing.
  void PayMoves(std::uint64_t moves) { spent_ += moves; }
  // True when what is left pays for a layer of `parents` parents at the predicted moves per
  // parent, and its kLayerWork; always without a bound.
  bool CanPayFor(std::uint64_t parents) const;
  // No bound from now on; the work spent goes on counting.
  void Lift() { limit_.reset(); }

 private:
  std::optional<std::uint64_t> limit_;
  std::uint64_t spent_ = 0;
  std::uint64_t last_moves_ = 0;
  std::uint64_t last_parents_ = 0;
};

// The width of the first beam: `width` halved (not below 1) until `layers` layers of it, each
// of width * `per_position` moves and kLayerWork, fit within `share`. Pure.
int FitFirstBeamWidth(int width, double layers, double per_position, double share);

// The width of the restarts along a game of `clicks` clicks: `width` halved (not below 1)
// until kRestartWorkPercent of the clicks * clicks / 2 layers they run, each of width *
// `per_position` moves and kLayerWork, fit within `left`. Pure.
int FitRestartWidth(int width, double clicks, double per_position, double left);

// One beam and its restarts in a time-limited search's growing rounds.
struct GrowStep {
  BeamRanking ranking;
  int width = 0;          // the first beam's
  int restart_width = 0;  // 0: no restarts
  int round = 0;          // from 2, as BeamResult::rounds counts them from 1
  friend bool operator==(const GrowStep&, const GrowStep&) = default;
};

// The whole order of a time-limited search's growing rounds after a default schedule that ran
// at `width` and `restart_width`: each of `turns` at its doublings of them (capped at
// `max_width`), then rounds of every ranking of `turns` (in the order of their first turn),
// the first at twice the widest first-beam and restart widths of the turns, each next one at
// twice those of the one before (capped), until both reach `max_width`. A round is a run of
// steps at the same widths. Pure.
std::vector<GrowStep> PlanGrowth(int width, int restart_width, int max_width,
                                 std::span<const GrowTurn> turns);

// SolveByBeam once its arguments are checked: requires IsPackable(start) and valid options.
// Runs the layers on `pool`, which the caller must not use meanwhile; reads the time limit on
// `clock`.
BeamResult RunBeamSchedule(const Board& start, const BeamOptions& options, ThreadPool& pool,
                           const std::function<void(const BeamProgress&)>& progress,
                           const SearchClock& clock);

}  // namespace plovix::beam
