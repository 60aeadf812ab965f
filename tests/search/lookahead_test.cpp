// SPDX-License-Identifier: GPL-3.0-or-later
// The look-ahead's results and the plan it leaves behind, and the plan operations.
#include <gtest/gtest.h>

#include <vector>

#include "search/lookahead.h"
#include "tests/support/board_builder.h"
#include "tests/support/test_allocator.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::EmptyBoard;

constexpr PlanStep E = kEmptyStep;

// The literal engine, also writing down every move it simulates, in order.
class RecordingEngine {
 public:
  using State = Board;
  State Load(const Board& board) const { return board; }
  Board Store(const State& state) const { return state; }
  bool IsBlock(const State& state, int col, int row) const { return state.at(col, row) != kEmpty; }
  void SimulateMove(State& state, int col, int row) {
    moves.push_back(CellIndex(col, row));
    resolution_.SimulateMove(state, col, row);
  }
  int CountBlocks(const State& state) const { return plovix::CountBlocks(state); }
  std::vector<int> moves;

 private:
  Resolution resolution_;
};
static_assert(MoveEngine<RecordingEngine>);

struct Search {
  explicit Search(const SearchLimits& search_limits) : limits(&search_limits) {}
  std::int32_t Run(std::int32_t before, std::int32_t depth, std::int32_t limit, int col, int row,
                   const Board& board) {
    LiteralEngine engine(resolution);
    const SearchContext<LiteralEngine> context{&plan, limits, &engine};
    return Explore(context, before, depth, limit, col, row, board);
  }
  const SearchLimits* limits;
  Resolution resolution;
  Plan plan = EmptyPlan();
};

// Every move on this row removes exactly one block and no cluster can form.
const Board kAlternatingRow = BottomRows({"ababa"});

TEST(Explore, AlternatingRowLeavesTheDocumentedPlans) {
  struct Case {
    int limit;
    int result;
    Plan plan;
  };
  const PlanStep col1{1, 15, 1};
  const Case cases[] = {
      {2, 3, {PlanStep{-1, -1, 1}, col1, E, E, E}},
      // Step 1's own record wrote 2; each later child overwrote it with its own 1; step 2 is
      // what the last child (the move at column 4) left: its first follow-up, column 1.
      {3, 2, {PlanStep{-1, -1, 1}, col1, col1, E, E}},
      {5, 0, {PlanStep{-1, -1, 1}, col1, col1, col1, col1}},
  };
  const SearchLimits limits = DefaultSearchLimits();
  for (const Case& c : cases) {
    Search search(limits);
    ResetPlan(search.plan, 0);
    EXPECT_EQ(search.Run(5, 1, c.limit, 0, 15, kAlternatingRow), c.result) << c.limit;
    EXPECT_EQ(search.plan, c.plan) << "limit " << c.limit;
  }
}

TEST(Explore, NodeAtOrBelowTheLimitOnlyEmptiesItsStepsAndCounts) {
  const SearchLimits limits = DefaultSearchLimits();
  const Plan full = {PlanStep{1, 2, 3}, PlanStep{4, 5, 6}, PlanStep{7, 8, 9}, PlanStep{1, 1, 1},
                     PlanStep{2, 2, 2}};
  struct Case {
    int depth;
    int limit;
  };
  for (Case c : {Case{2, 2}, Case{3, 2}, Case{1, 1}, Case{1, 0}}) {
    Search search(limits);
    search.plan = full;
    EXPECT_EQ(search.Run(5, c.depth, c.limit, 2, 15, kAlternatingRow), 4);
    Plan expected = full;
    ResetPlan(expected, c.depth);
    EXPECT_EQ(search.plan, expected) << c.depth << "/" << c.limit;
  }
  // On an empty cell nothing is played: the count is the given board's.
  Search search(limits);
  EXPECT_EQ(search.Run(5, 2, 2, 9, 15, kAlternatingRow), 5);
}

TEST(Explore, MoveThatEmptiesTheBoardWritesNoScore) {
  // Removing the 'b' lets three 'a' fall onto the fourth: the board empties.
  const Board board = BottomRows({"ab", "?a", "?a", "?a"});
  const SearchLimits limits = DefaultSearchLimits();
  Search search(limits);
  search.plan = {PlanStep{3, 3, 3}, PlanStep{4, 4, 4}, PlanStep{5, 5, 5}, PlanStep{6, 6, 6},
                 PlanStep{7, 7, 7}};
  EXPECT_EQ(search.Run(5, 2, 5, 1, 15, board), 0);
  EXPECT_EQ(search.plan, (Plan{PlanStep{3, 3, 3}, PlanStep{4, 4, 4}, E, E, E}));
}

TEST(Explore, LeavesTheCallersBoardAndAllocatesNothing) {
  const Board board = StartTemplate;
  const SearchLimits limits = DefaultSearchLimits();
  Search search(limits);
  testing::StartCountingAllocations();
  const std::int32_t result = search.Run(CountBlocks(board), 1, 2, 3, 15, board);
  EXPECT_EQ(testing::StopCountingAllocations(), 0);
  EXPECT_LT(result, CountBlocks(board));
  EXPECT_EQ(board, StartTemplate);
}

TEST(Explore, VisitsTheSearchedRowsBottomFirstLeftToRight) {
  // After the candidate (the 'c') only column 0 is left: sixteen blocks, no cluster.
  Board board = EmptyBoard();
  for (int row = 0; row < kBoardSize; ++row) board.at(0, row) = row % 2 ? 'a' : 'b';
  board.at(1, 15) = 'c';
  board.at(2, 15) = 'd';

  struct Case {
    std::int32_t lines;  // LineTrigger entry `lines` matches 17 blocks, no higher one does
    std::vector<int> children;
  };
  const std::vector<int> bottom = {CellIndex(0, 15), CellIndex(2, 15)};
  std::vector<int> column = bottom;
  for (int row = 14; row >= 0; --row) column.push_back(CellIndex(0, row));
  for (const Case& c : {Case{16, column}, Case{1, bottom}, Case{0, {}}}) {
    SearchLimits limits;
    for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, k == c.lines ? 17 : -1);
    RecordingEngine engine;
    Plan plan = EmptyPlan();
    const SearchContext<RecordingEngine> context{&plan, &limits, &engine};
    Explore(context, 18, 1, 2, 1, 15, board);
    std::vector<int> expected = {CellIndex(1, 15)};
    expected.insert(expected.end(), c.children.begin(), c.children.end());
    EXPECT_EQ(engine.moves, expected) << c.lines << " lines";
  }
}

TEST(Explore, FirstOfEqualChildrenStaysRecorded) {
  // Limit 2: every child of the candidate leaves 3 blocks; the first one visited is kept.
  const SearchLimits limits = DefaultSearchLimits();
  Search search(limits);
  ResetPlan(search.plan, 0);
  EXPECT_EQ(search.Run(5, 1, 2, 4, 15, kAlternatingRow), 3);
  EXPECT_EQ(search.plan[1], (PlanStep{0, 15, 1}));
}

TEST(ResetPlan, EmptiesFromTheGivenStep) {
  const Plan full = {PlanStep{1, 2, 3}, PlanStep{4, 5, 6}, PlanStep{7, 8, 9}, PlanStep{1, 1, 1},
                     PlanStep{2, 2, 2}};
  struct Case {
    std::int32_t d;
    Plan expected;
  };
  const Case cases[] = {
      {0, EmptyPlan()},
      {3, {full[0], full[1], full[2], E, E}},
      {4, {full[0], full[1], full[2], full[3], E}},
      {5, full},
      {9, full},
  };
  for (const Case& c : cases) {
    Plan plan = full;
    ResetPlan(plan, c.d);
    EXPECT_EQ(plan, c.expected) << c.d;
  }
  EXPECT_EQ(kEmptyStep, (PlanStep{-1, -1, 65535}));
}

TEST(PromoteBestStep, MovesTheStrictlyBestRecordedStepFirst) {
  const PlanStep s0{0, 15, 3};
  const PlanStep s1{1, 14, 7};
  const PlanStep s2{2, 13, 7};
  const PlanStep s3{3, 12, 2};
  struct Case {
    const char* name;
    Plan plan;
    Plan expected;
  };
  const Case cases[] = {
      {"equal later score does not win", {s0, s1, s2, s3, E}, {s1, s0, s2, s3, E}},
      {"step 0 best", {PlanStep{0, 15, 7}, s1, s2, s3, E}, {PlanStep{0, 15, 7}, s1, s2, s3, E}},
      {"step 1 empty ends the scan",
       {s0, E, PlanStep{5, 5, 99}, E, E},
       {s0, E, PlanStep{5, 5, 99}, E, E}},
      {"deep step promoted",
       {s0, s3, PlanStep{4, 4, 1}, PlanStep{9, 9, 8}, PlanStep{6, 6, 8}},
       {PlanStep{9, 9, 8}, s3, PlanStep{4, 4, 1}, s0, PlanStep{6, 6, 8}}},
      {"unset step 0 score keeps it first",
       {PlanStep{0, 15, 65535}, s1, E, E, E},
       {PlanStep{0, 15, 65535}, s1, E, E, E}},
      {"all empty", EmptyPlan(), EmptyPlan()},
  };
  for (const Case& c : cases) {
    Plan plan = c.plan;
    PromoteBestStep(plan);
    EXPECT_EQ(plan, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace plovix
