// SPDX-License-Identifier: GPL-3.0-or-later
// The look-ahead on the fast engine against the literal rules: the count and the whole plan
// that Explore leaves, for every block of seeded boards as the first move (and a few empty
// cells), at every depth limit. The fast look-ahead visits a block that repeats the colour of
// the block below it by replaying what that click left, so the plans must agree even where
// later subtrees' leftovers decide them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/fast_engine.h"
#include "search/lookahead.h"
#include "tests/support/board_builder.h"
#include "tests/support/random_boards.h"
#include "tests/support/sanitizer.h"

namespace plovix {
namespace {

std::string Describe(std::int32_t result, const Plan& plan) {
  std::string text = "result " + std::to_string(result) + " plan";
  for (const PlanStep& s : plan) {
    text += " (" + std::to_string(s.Col) + "," + std::to_string(s.Row) + "," +
            std::to_string(s.Score) + ")";
  }
  return text;
}

// The fast engine takes the look-ahead's scan by runs of one colour; the literal one cannot.
static_assert(detail::ScansRepeats<FastEngine>);
static_assert(!detail::ScansRepeats<LiteralEngine>);

// Not a plan any search leaves: shows which steps a search empties and which it keeps.
constexpr Plan kStalePlan = {PlanStep{3, 4, 5}, PlanStep{6, 7, 8}, PlanStep{9, 10, 11},
                             PlanStep{12, 13, 14}, PlanStep{1, 2, 3}};

template <MoveEngine Engine>
std::pair<std::int32_t, Plan> ExploreFrom(Engine& engine, const SearchLimits& limits,
                                          std::int32_t limit, int col, int row,
                                          const Board& board) {
  Plan plan = kStalePlan;
  const SearchContext<Engine> context{&plan, &limits, &engine};
  const typename Engine::State state = engine.Load(board);
  const std::int32_t result =
      Explore(context, engine.CountBlocks(state), 1, limit, col, row, state);
  return {result, plan};
}

struct Case {
  const char* kind;  // "play", "sparse" or "stacked"
  int blocks;
  int colours;  // for "stacked"
  int max_limit;
  int boards;
};

// Deep limits on small boards keep the literal reference quick; two or three colours give long
// one-colour runs in the columns.
constexpr Case kCases[] = {
    {"play", 8, 4, 5, 3},    {"play", 11, 4, 4, 2},    {"play", 24, 4, 3, 2},
    {"sparse", 8, 4, 5, 2},  {"sparse", 10, 4, 4, 2},  {"stacked", 12, 2, 5, 3},
    {"stacked", 9, 3, 5, 3}, {"stacked", 40, 2, 3, 3}, {"stacked", 60, 3, 2, 2}};

// The literal reference is many times slower under the sanitizers: AddressSanitizer tries half
// the boards. This test runs on one thread, where ThreadSanitizer finds nothing: there only
// each row's first board runs, up to limit 3.
constexpr int kBoardDivisor = testing::kAddressSanitized ? 2 : 1;
constexpr std::int32_t kThreadSanitizedMaxLimit = 3;

TEST(FastExplore, LeavesTheLiteralCountAndPlanForEveryFirstMove) {
  FastEngine fast;
  Resolution resolution;
  LiteralEngine literal(resolution);
  std::uint32_t seed = 5100;
  for (const Case& c : kCases) {
    const int boards =
        testing::kThreadSanitized ? 1 : (c.boards + kBoardDivisor - 1) / kBoardDivisor;
    const std::int32_t max_limit =
        testing::kThreadSanitized ? std::min(c.max_limit, kThreadSanitizedMaxLimit) : c.max_limit;
    for (int b = 0; b < boards; ++b, ++seed) {
      std::mt19937 rng(seed);
      const std::string kind = c.kind;
      const Board board = kind == "play"     ? testing::RandomPlayBoard(rng, c.blocks)
                          : kind == "sparse" ? testing::SparseBoard(rng, c.blocks)
                                             : testing::StackedBoard(rng, c.blocks, c.colours);
      // Half the boards search every row; the others draw the rows level by level.
      SearchLimits limits = DefaultSearchLimits();
      if (b % 2 == 1) {
        std::uniform_int_distribution<std::int32_t> trigger(-1, c.blocks);
        for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, trigger(rng));
      }
      std::vector<int> cells;
      std::vector<int> empty;
      for (int i = 0; i < kCellCount; ++i) (board[i] != kEmpty ? cells : empty).push_back(i);
      for (int k = 0; k < 2 && !empty.empty(); ++k) {
        cells.push_back(
            empty[std::uniform_int_distribution<std::size_t>(0, empty.size() - 1)(rng)]);
      }
      for (std::int32_t limit = 1; limit <= max_limit; ++limit) {
        for (int cell : cells) {
          const int col = cell % kBoardSize, row = cell / kBoardSize;
          const auto expected = ExploreFrom(literal, limits, limit, col, row, board);
          const auto got = ExploreFrom(fast, limits, limit, col, row, board);
          ASSERT_TRUE(got == expected)
              << c.kind << " board, seed " << seed << ", limit " << limit << ", first move " << col
              << "," << row << ": literal " << Describe(expected.first, expected.second)
              << ", fast " << Describe(got.first, got.second) << "\n"
              << BoardToText(board);
        }
      }
    }
  }
}

// Boards where a repeat is visited after other children, so that what it must leave (the
// steps its twin below left, and the Score its twin wrote into the node's own step) differs
// from what the children between them left.
struct Fixture {
  std::initializer_list<std::string_view> rows;  // from the bottom row up
  std::int32_t limit;
  int col, row;  // the first move
};

TEST(FastExplore, RepeatsLeaveWhatTheClickBelowThemLeft) {
  const Fixture fixtures[] = {
      {{"??a?abaa?a???ab", "?????a?a?????aa"}, 3, 14, 14},
      {{"c???bcbb?b??b?c", "?????b???b"}, 4, 0, 15},
      {{"???a??????????b", "???a"}, 3, 14, 15},
  };
  FastEngine fast;
  Resolution resolution;
  LiteralEngine literal(resolution);
  const SearchLimits limits = DefaultSearchLimits();
  for (const Fixture& f : fixtures) {
    const Board board = testing::BottomRows(f.rows);
    const auto expected = ExploreFrom(literal, limits, f.limit, f.col, f.row, board);
    const auto got = ExploreFrom(fast, limits, f.limit, f.col, f.row, board);
    EXPECT_TRUE(got == expected) << BoardToText(board) << "literal "
                                 << Describe(expected.first, expected.second) << ", fast "
                                 << Describe(got.first, got.second);
  }
}

}  // namespace
}  // namespace plovix
