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

template <MoveEngine Engine>
std::int32_t ExpandNode(const SearchContext<Engine>& context, std::int32_t before,
                        std::int32_t after, std::int32_t depth, std::int32_t limit,
                        const typename Engine::State& scratch);

// Explore's node. kSettled: `state` is a board that a move on a block has just produced (every
// column compacted, no cluster) and (col, row) is one of its blocks, so that an engine that
// offers PlayOnSettled may play the move without copying or re-counting. Explore's children
// always are such moves; the caller's own board need not be.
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
    return ExpandNode(context, before, after, depth, limit, scratch.value);
  } else {
    typename Engine::State scratch = state;
    engine.SimulateMove(scratch, col, row);
    return ExpandNode(context, before, engine.CountBlocks(scratch), depth, limit, scratch);
  }
}

// The rest of a node once its move is played: `scratch` is the board after it, `after` its
// block count.
template <MoveEngine Engine>
std::int32_t ExpandNode(const SearchContext<Engine>& context, std::int32_t before,
                        std::int32_t after, std::int32_t depth, std::int32_t limit,
                        const typename Engine::State& scratch) {
  Engine& engine = *context.engine;
  Plan& plan = *context.plan;
  ResetPlan(plan, depth);
  if (depth >= limit) return after;
  if (context.stop != nullptr && context.stop->load(std::memory_order_relaxed)) return after;

  std::int32_t best = after;
  const std::int32_t lines = LinesFor(*context.limits, after);
  if (lines < 1) return after;

  // The thresholds may change meanwhile, but a line count stays within the board.
  const std::int32_t top = kBoardSize - (lines < kBoardSize ? lines : kBoardSize);
  const auto up = static_cast<std::size_t>(depth);
  const auto visit = [&](std::int32_t c, std::int32_t r) {
    const std::int32_t g = ExploreNode<true>(context, after, depth + 1, limit, c, r, scratch);
    if (g < best) {
      plan[up].Col = c;
      plan[up].Row = r;
      plan[up - 1].Score = before - after;
      plan[up].Score = after - g;
      best = g;
    }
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
