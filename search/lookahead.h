// SPDX-License-Identifier: GPL-3.0-or-later
// The move plan and the exhaustive look-ahead that judges one candidate move.
#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>

#include "core/board.h"
#include "core/move_engine.h"
#include "search/limits.h"

namespace plovix {

constexpr std::int32_t kNoMove = -1;
constexpr std::int32_t kUnsetScore = 65535;
constexpr int kPlanSteps = 5;
// Never a step's Score (every Score is a count, or 65535): marks a Score not yet written.
constexpr std::int32_t kUnwrittenScore = -1;

// One suggested move. Col and Row are 0 .. 15, or -1 when the step holds no move; Score is a
// number of blocks removed, or 65535 when unset.
struct PlanStep {
  std::int32_t Col;
  std::int32_t Row;
  std::int32_t Score;

  friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

inline constexpr PlanStep kEmptyStep{kNoMove, kNoMove, kUnsetScore};

// Step i holds the move of level i + 1 of a line: step 0 is the move to play now. The
// coordinates of step i refer to a board reached after i moves, not to the current board.
using Plan = std::array<PlanStep, kPlanSteps>;

// Five empty steps.
constexpr Plan EmptyPlan() {
  return {kEmptyStep, kEmptyStep, kEmptyStep, kEmptyStep, kEmptyStep};
}

// Steps d .. 4 := the empty step; d of 5 or more changes nothing. d must be 0 or more.
// Inline: every look-ahead node calls it.
inline void ResetPlan(Plan& plan, std::int32_t d) {
  assert(d >= 0);
  for (std::int32_t i = d; i < kPlanSteps; ++i) plan[static_cast<std::size_t>(i)] = kEmptyStep;
}

// Moves the step with the greatest Score to step 0 when it beats step 0 strictly (the earlier
// step wins a tie), scanning steps 1 .. 4 up to the first empty one; swaps all three fields
// and leaves the other steps in place.
void PromoteBestStep(Plan& plan);

// What one search owns while it explores: the working plan that Explore writes, the
// thresholds it reads live (through LinesFor, at every node) and the engine that plays its
// simulated moves. Each search has its own, so two searches never share a plan.
// `stop`, when given, abandons the search: once it reads true every node returns at once,
// so the result and the plan are meaningless and the caller must drop them.
template <MoveEngine Engine>
struct SearchContext {
  Plan* plan;
  const SearchLimits* limits;
  Engine* engine;
  const std::atomic<bool>* stop = nullptr;
};

namespace detail {

// Room for a value that is written whole before it is read.
template <class T>
union Uninitialized {
  Uninitialized() {}
  T value;
};

// A node's record: a child (c, r) whose line leaves `g` blocks, fewer than the best so far,
// becomes the move of step `up`; the Score of step up - 1 gets the node's own removed count and
// step up's the child's line's.
inline void RecordIfBetter(Plan& plan, std::size_t up, std::int32_t c, std::int32_t r,
                           std::int32_t removed, std::int32_t after, std::int32_t g,
                           std::int32_t& best) {
  if (g >= best) return;
  plan[up].Col = c;
  plan[up].Row = r;
  plan[up - 1].Score = removed;
  plan[up].Score = after - g;
  best = g;
}

// An engine that scans a settled board by its runs of one colour (the fast engine). A concept
// rather than a requires-expression in place: a parameter of a type the engine lacks must make
// the test false, and not every compiler takes it so inside a function body.
template <class Engine>
concept ScansRepeats = requires(Engine& engine, const typename Engine::State& board,
                                const typename Engine::Repeats& repeats) {
  engine.SameColourBelow(board);
  engine.RepeatRow(repeats, 0);
  engine.RemovedOnSettled(board, 0, 0);
  engine.FreshRow(board, repeats, 0);
  engine.TopRow(board);
};

template <MoveEngine Engine>
std::int32_t ExpandWithRepeats(const SearchContext<Engine>& context, std::int32_t before,
                               std::int32_t after, std::int32_t depth, std::int32_t limit,
                               std::int32_t top, const typename Engine::State& scratch);

template <bool kSettled, MoveEngine Engine>
std::int32_t ExpandNode(const SearchContext<Engine>& context, std::int32_t before,
                        std::int32_t after, std::int32_t depth, std::int32_t limit,
                        const typename Engine::State& scratch);

// Explore's node. kSettled: `state` is settled (every column compacted, no cluster: any board
// that a move on a block has just produced) and (col, row) is one of its blocks, so that an
// engine that offers PlayOnSettled may play the move without copying or re-counting.
// Explore's children always are such moves, except below a click on an empty cell of the
// caller's board, which changes nothing and so leaves that board as it was.
template <bool kSettled, MoveEngine Engine>
std::int32_t ExploreNode(const SearchContext<Engine>& context, std::int32_t before,
                         std::int32_t depth, std::int32_t limit, std::int32_t col, std::int32_t row,
                         const typename Engine::State& state) {
  Engine& engine = *context.engine;
  if constexpr (kSettled && requires(typename Engine::State & to) {
                  engine.PlayOnSettled(state, to, col, row);
                }) {
    // The engine writes the whole board: no need to clear it first, at every node.
    Uninitialized<typename Engine::State> scratch;
    // `before` is the parent's own count of `state`, exact.
    const std::int32_t after = before - engine.PlayOnSettled(state, scratch.value, col, row);
    return ExpandNode<true>(context, before, after, depth, limit, scratch.value);
  } else {
    typename Engine::State scratch = state;
    const bool settles = kSettled || engine.IsBlock(scratch, col, row);
    engine.SimulateMove(scratch, col, row);
    const std::int32_t after = engine.CountBlocks(scratch);
    if (settles) return ExpandNode<true>(context, before, after, depth, limit, scratch);
    return ExpandNode<false>(context, before, after, depth, limit, scratch);
  }
}

// The rest of a node once its move is played: `scratch` is the board after it, `after` its
// block count; kSettled as for ExploreNode.
template <bool kSettled, MoveEngine Engine>
std::int32_t ExpandNode(const SearchContext<Engine>& context, std::int32_t before,
                        std::int32_t after, std::int32_t depth, std::int32_t limit,
                        const typename Engine::State& scratch) {
  Engine& engine = *context.engine;
  Plan& plan = *context.plan;
  ResetPlan(plan, depth);
  if (depth >= limit) return after;
  if (context.stop != nullptr && context.stop->load(std::memory_order_relaxed)) return after;

  const std::int32_t lines = LinesFor(*context.limits, after);
  if (lines < 1) return after;

  // The thresholds may change meanwhile, but a line count stays within the board.
  const std::int32_t top = kBoardSize - (lines < kBoardSize ? lines : kBoardSize);
  if constexpr (kSettled && ScansRepeats<Engine>) {
    return ExpandWithRepeats(context, before, after, depth, limit, top, scratch);
  } else {
    std::int32_t best = after;
    const auto up = static_cast<std::size_t>(depth);
    const auto visit = [&](std::int32_t c, std::int32_t r) {
      const std::int32_t g = ExploreNode<kSettled>(context, after, depth + 1, limit, c, r, scratch);
      RecordIfBetter(plan, up, c, r, before - after, after, g, best);
    };
    for (std::int32_t r = kBoardSize - 1; r >= top; --r) {
      if constexpr (requires { engine.RowBlocks(scratch, r); }) {
        // An engine that knows a row's blocks at once: the same cells, left to right.
        for (std::uint32_t cols = engine.RowBlocks(scratch, r); cols != 0; cols &= cols - 1) {
          visit(__builtin_ctz(cols), r);
        }
      } else {
        for (std::int32_t c = 0; c < kBoardSize; ++c) {
          if (engine.IsBlock(scratch, c, r)) visit(c, r);
        }
      }
    }
    return best;
  }
}

// ExpandNode's loop for an engine that knows which blocks repeat the colour of the block
// below them. On a settled board (every child's board is one) such a click gives the same
// board as the click below, which the loop visited just before in that column, so its subtree
// would return the same count and write the same plan entries: they are replayed from what
// the click below left instead of searched again. A child writes steps depth .. limit - 1
// (0-based depth + 1 onwards, after emptying them) and may write the Score of this node's own
// step; steps from limit on stay empty throughout a search. The replay also keeps the parent's
// rule: the same count never beats the best so far, which is at most that count. A threshold
// written since the node began stops the replays, which would otherwise hide the change.
template <MoveEngine Engine>
std::int32_t ExpandWithRepeats(const SearchContext<Engine>& context, std::int32_t before,
                               std::int32_t after, std::int32_t depth, std::int32_t limit,
                               std::int32_t top, const typename Engine::State& scratch) {
  Engine& engine = *context.engine;
  Plan& plan = *context.plan;
  const auto up = static_cast<std::size_t>(depth);
  // The steps a child may record, after this node's own step.
  const auto first = up + 1;
  const auto last = static_cast<std::size_t>(limit);
  struct Outcome {
    std::int32_t own_score;  // what the child wrote into this node's Score, or kUnwrittenScore
    std::array<PlanStep, kPlanSteps - 2> steps;  // steps first .. last - 1
  };
  // Per column, what the last child visited in it left. Written before it is read: a repeat's
  // click below is always visited first.
  Uninitialized<std::array<Outcome, kBoardSize>> memo;
  std::array<Outcome, kBoardSize>& column = memo.value;
  const std::uint32_t version = context.limits->version();

  std::int32_t best = after;
  const typename Engine::Repeats repeats = engine.SameColourBelow(scratch);
  // Rows above the highest block hold nothing to visit.
  const std::int32_t highest = engine.TopRow(scratch);
  if (highest > top) top = highest;
  if (depth + 1 >= limit) {
    // The children are leaves: each returns its own count and only empties steps from limit
    // on, which are empty already. Only the removed counts matter, and a repeat's is the one
    // below it, which cannot beat the best so far.
    for (std::int32_t r = kBoardSize - 1; r >= top; --r) {
      for (std::uint32_t cols = engine.FreshRow(scratch, repeats, r); cols != 0; cols &= cols - 1) {
        const int c = __builtin_ctz(cols);
        const std::int32_t g = after - engine.RemovedOnSettled(scratch, c, r);
        RecordIfBetter(plan, up, c, r, before - after, after, g, best);
      }
    }
    return best;
  }
  for (std::int32_t r = kBoardSize - 1; r >= top; --r) {
    const std::uint32_t again = engine.RepeatRow(repeats, r);
    for (std::uint32_t cols = engine.RowBlocks(scratch, r); cols != 0; cols &= cols - 1) {
      const int c = __builtin_ctz(cols);
      Outcome& outcome = column[static_cast<std::size_t>(c)];
      if ((again >> c) & 1u && context.limits->version() == version) {
        for (std::size_t i = first; i < last; ++i) plan[i] = outcome.steps[i - first];
        if (outcome.own_score != kUnwrittenScore) plan[up].Score = outcome.own_score;
        continue;
      }
      const std::int32_t kept = plan[up].Score;
      plan[up].Score = kUnwrittenScore;
      const std::int32_t g = ExploreNode<true>(context, after, depth + 1, limit, c, r, scratch);
      outcome.own_score = plan[up].Score;
      if (outcome.own_score == kUnwrittenScore) plan[up].Score = kept;
      for (std::size_t i = first; i < last; ++i) outcome.steps[i - first] = plan[i];
      RecordIfBetter(plan, up, c, r, before - after, after, g, best);
    }
  }
  return best;
}

}  // namespace detail

// Plays (col, row) on a copy of `state` and looks ahead over the blocks of the bottom rows
// that LinesFor gives for each position reached, down to `limit`; returns the fewest blocks
// left by any line tried. `before` is the block count of `state`; `depth` is this move's level
// (the caller passes 1). Writes the working plan as it goes and restores nothing: steps
// depth .. 4 are emptied on entry; each strictly better child records its move in step depth,
// this node's removed count in the Score of step depth - 1 and the child's line's removed
// count in the Score of step depth. Later subtrees overwrite deeper steps and Scores, and those
// leftovers are part of the result (they decide which move a solve plays).
// Relies on: 1 <= depth, limit <= 5 (so recursion nests at most five frames and only steps
// 0 .. 4 are written), col and row in 0 .. 15. The caller's state is never changed and may be
// any board (holes and clusters included). Allocates nothing on the heap. Runs on the
// search's thread.
template <MoveEngine Engine>
std::int32_t Explore(const SearchContext<Engine>& context, std::int32_t before, std::int32_t depth,
                     std::int32_t limit, std::int32_t col, std::int32_t row,
                     const typename Engine::State& state) {
  assert(depth >= 1 && limit <= kPlanSteps);
  return detail::ExploreNode<false>(context, before, depth, limit, col, row, state);
}

// The look-ahead below a node, for a caller that splits a node's children: plays the block
// (col, row) of `state`, a board that a move on a block has just produced (compacted, no
// cluster), as a node of level `depth` >= 2 whose parent counted `before` blocks on `state`,
// and returns what Explore's child call returns, writing the plan as that call does: steps
// depth .. 4, and the Score of step depth - 1 when this node records a child.
template <MoveEngine Engine>
std::int32_t ExploreChild(const SearchContext<Engine>& context, std::int32_t before,
                          std::int32_t depth, std::int32_t limit, std::int32_t col,
                          std::int32_t row, const typename Engine::State& state) {
  assert(depth >= 2 && limit <= kPlanSteps);
  return detail::ExploreNode<true>(context, before, depth, limit, col, row, state);
}

}  // namespace plovix
