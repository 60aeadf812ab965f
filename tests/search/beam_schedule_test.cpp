// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule's plan in figures: the work budget's account and its prediction of the next
// layer, and the width fits of the first beam and of the restarts, as tables worked by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "search/beam_schedule.h"
#include "search/beam_solver.h"

namespace plovix::beam {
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

}  // namespace
}  // namespace plovix::beam
