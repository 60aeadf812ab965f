// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule's plan in figures: the work budget's account and its prediction of the next
// layer, the width fits of the first beam and of the restarts, and the order and widths of a
// time-limited search's growing rounds, as tables worked by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "search/beam_schedule.h"
#include "search/beam_solver.h"

namespace plovix::beam {

// A step as a failed comparison shows it: ranking, widths, round.
void PrintTo(const GrowStep& s, std::ostream* os) {
  *os << "{scarce " << s.ranking.scarce_weight << ", seed " << s.ranking.tie_seed << ", quarters "
      << s.ranking.gapped_quarters << "/" << s.ranking.diagonal_quarters << ", " << s.width << " / "
      << s.restart_width << ", round " << s.round << "}";
}

namespace {

// The first beam's width against the probe's game length, its work per position and the
// budget's share (the default: 70 % of 500 M).
TEST(WidthFits, TheFirstBeamIsHalvedUntilItsLayersFitTheShare) {
  constexpr double kShare = 350'000'000;
  struct Case {
    const char* what;
    int width;
    double layers, per_position, share;
    int expected;
  };
  const Case cases[] = {
      // 50 * (10 * 2^19 + 16384) = 262,963,200 fits.
      {"fits as it is", 1 << 19, 50, 10, kShare, 1 << 19},
      // At 20 moves per position twice that: one halving.
      {"one halving", 1 << 19, 50, 20, kShare, 1 << 18},
      // A layer's fixed cost alone: 1 * (0 + 16384), exactly the share, fits.
      {"exactly the share", 1 << 10, 1, 0, 16384, 1 << 10},
      // One unit short: no width pays for the fixed cost, so the width goes down to 1.
      {"the fixed cost alone does not fit", 1 << 10, 1, 0, 16383, 1},
      {"nothing to share", 1 << 19, 50, 10, 0, 1},
      {"already 1", 1, 50, 10, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFirstBeamWidth(c.width, c.layers, c.per_position, c.share), c.expected) << c.what;
  }
}

// The restarts along a game of n clicks pay kRestartWorkPercent (60) of n * n / 2 layers.
TEST(WidthFits, TheRestartsAreHalvedUntilTheirLayersFitWhatIsLeft) {
  // 40 clicks: 40 * 40 / 2 * 60 % = 480 layers; at 10 moves per position and width 2^16,
  // 480 * (655,360 + 16,384) = 322,437,120.
  constexpr double kFull = 322'437'120;
  struct Case {
    const char* what;
    double clicks, left;
    int expected;
  };
  const Case cases[] = {
      {"exactly what is left", 40, kFull, 1 << 16},
      {"one unit short", 40, kFull - 1, 1 << 15},
      // Four times the layers: 1920 * (10 * w + 16384) fits from w = 2^13, the fixed cost
      // taking a halving more than the layers alone would.
      {"a game twice as long", 80, kFull, 1 << 13},
      {"nothing left", 40, 0, 1},
      // No game, no restarts: nothing to pay.
      {"no clicks", 0, 0, 1 << 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitRestartWidth(1 << 16, c.clicks, 10, c.left), c.expected) << c.what;
  }
}

// The budget counts every move and kLayerWork per whole layer, and predicts the next layer
// from the last whole one: kCellCount moves per parent before any.
TEST(WorkBudgetTest, PaysForWhatTheLastWholeLayerPredicts) {
  WorkBudget budget(100'000);
  ASSERT_TRUE(budget.bounded());
  // 256 * n + 16384 <= 100,000 up to n = 326.
  EXPECT_TRUE(budget.CanPayFor(326));
  EXPECT_FALSE(budget.CanPayFor(327));

  // 1,000 moves over 3 parents: 334 per parent (rounded up), 17,384 spent.
  budget.PayLayer(1000, 3);
  EXPECT_EQ(budget.spent(), 1000 + kLayerWork);
  // 17,384 + 334 * n + 16,384 <= 100,000 up to n = 198.
  EXPECT_TRUE(budget.CanPayFor(198));
  EXPECT_FALSE(budget.CanPayFor(199));

  // A layer cut short spends its moves, not a layer's fixed cost, and predicts nothing.
  budget.PayMoves(500);
  EXPECT_EQ(budget.spent(), 17'884u);
  EXPECT_EQ(budget.left(), 100'000u - 17'884u);
  EXPECT_TRUE(budget.CanPayFor(196));
  EXPECT_FALSE(budget.CanPayFor(197));

  // Spent past the limit: nothing is left, not a wrapped-around amount.
  budget.PayMoves(200'000);
  EXPECT_EQ(budget.left(), 0u);
  EXPECT_FALSE(budget.CanPayFor(1));

  // Lifted, it pays for anything and goes on counting.
  budget.Lift();
  EXPECT_FALSE(budget.bounded());
  EXPECT_TRUE(budget.CanPayFor(std::uint64_t{1} << 40));
  budget.PayLayer(10, 1);
  EXPECT_EQ(budget.spent(), 17'884u + 200'000u + 10u + kLayerWork);

  const WorkBudget unbounded(std::nullopt);
  EXPECT_TRUE(unbounded.CanPayFor(std::uint64_t{1} << 40));
}

// The growing rounds from a default schedule that ran at 8 / 4, as steps of ranking, first
// beam, restarts and round: the turns at their doublings (a new round wherever the widths
// change), then every ranking of the turns at twice the widest widths, until both reach the
// cap. Two rankings stand for the table's.
TEST(GrowthPlan, TurnsThenDoublingRoundsUpToTheCap) {
  constexpr BeamRanking kA{0, 0};
  constexpr BeamRanking kB{2, 0, 0, 0};
  struct Case {
    const char* what;
    int width, restart_width, max_width;
    std::vector<GrowTurn> turns;
    std::vector<GrowStep> expected;
  };
  const Case cases[] = {
      {"both rankings at twice the widths, then doubling",
       8,
       4,
       32,
       {{kA, 1, 1}, {kB, 1, 1}},
       {{kA, 16, 8, 2},
        {kB, 16, 8, 2},
        {kA, 32, 16, 3},
        {kB, 32, 16, 3},
        {kA, 32, 32, 4},
        {kB, 32, 32, 4}}},
      // A ranking that comes back starts no new ranking of the later rounds; those double the
      // widest first beam (32) and the widest restarts (8) of the turns.
      {"turns of several shapes",
       8,
       4,
       64,
       {{kB, 0, 0}, {kA, 1, 1}, {kB, 1, 1}, {kA, 2, kNoRestarts}},
       {{kB, 8, 4, 2},
        {kA, 16, 8, 3},
        {kB, 16, 8, 3},
        {kA, 32, 0, 4},
        {kB, 64, 16, 5},
        {kA, 64, 16, 5},
        {kB, 64, 32, 6},
        {kA, 64, 32, 6},
        {kB, 64, 64, 7},
        {kA, 64, 64, 7}}},
      // With no restarts in the turns, the later rounds' restarts grow from the default's.
      {"first beams alone",
       8,
       4,
       16,
       {{kA, 1, kNoRestarts}},
       {{kA, 16, 0, 2}, {kA, 16, 8, 3}, {kA, 16, 16, 4}}},
      {"capped at once", 8, 4, 8, {{kA, 1, 1}, {kB, 2, 3}}, {{kA, 8, 8, 2}, {kB, 8, 8, 2}}},
      {"no turns", 8, 4, 32, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanGrowth(c.width, c.restart_width, c.max_width, c.turns), c.expected) << c.what;
  }
}

// The table itself: every turn within the widest beam from the default widths, rounds that
// never go back, and a plan that ends.
TEST(GrowthPlan, TheTableStartsFromTheDefaultWidthsAndEnds) {
  const std::vector<GrowStep> plan =
      PlanGrowth(kDefaultBeamWidth, kDefaultRestartWidth, kMaxBeamWidth, kGrowTurns);
  ASSERT_GE(plan.size(), std::size(kGrowTurns));
  EXPECT_EQ(plan.front().round, 2);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_GE(plan[i].width, kDefaultBeamWidth) << i;
    EXPECT_LE(plan[i].width, kMaxBeamWidth) << i;
    EXPECT_LE(plan[i].restart_width, kMaxBeamWidth) << i;
    if (i > 0) {
      EXPECT_GE(plan[i].round, plan[i - 1].round) << i;
    }
  }
  EXPECT_EQ(plan.back().width, kMaxBeamWidth);
  EXPECT_EQ(plan.back().restart_width, kMaxBeamWidth);
}

}  // namespace
}  // namespace plovix::beam
