// The beam request shared by both front ends: its options, the memory choice for a table of
// available sizes, and the line's replay on the live rules.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>

#include "game/best_line.h"
#include "search/beam_solver.h"
#include "tests/support/board_builder.h"

namespace plovix {
namespace {

using testing::BottomRows;

TEST(BestLineOptions, WidthAndTimeLimitChooseTheSchedule) {
  const BeamOptions plain = BestLineOptions(std::nullopt, std::nullopt);
  EXPECT_EQ(plain.width, kDefaultBeamWidth);
  EXPECT_EQ(plain.restart_width, kDefaultRestartWidth);
  EXPECT_TRUE(plain.grow_width);
  EXPECT_FALSE(plain.time_limit_seconds);
  EXPECT_EQ(plain.work_budget, kDefaultWorkBudget);

  // A time limit runs the default search first, within its budget, then grows.
  const BeamOptions timed = BestLineOptions(std::nullopt, 30.0);
  EXPECT_EQ(timed.width, kDefaultBeamWidth);
  EXPECT_EQ(timed.restart_width, kDefaultRestartWidth);
  EXPECT_TRUE(timed.grow_width);
  EXPECT_EQ(timed.time_limit_seconds, 30.0);
  EXPECT_EQ(timed.work_budget, kDefaultWorkBudget);

  // A width given runs to its end: no budget.
  const BeamOptions fixed = BestLineOptions(300, 5.0);
  EXPECT_EQ(fixed.width, 300);
  EXPECT_EQ(fixed.restart_width, 300);
  EXPECT_FALSE(fixed.grow_width);
  EXPECT_EQ(fixed.time_limit_seconds, 5.0);
  EXPECT_FALSE(fixed.work_budget);
  EXPECT_EQ(fixed.stop, nullptr);
}

// The bytes that just hold `options` narrowed `halvings` times, at the share the fit leaves
// a beam.
std::uint64_t AvailableFor(BeamOptions options, int halvings, unsigned threads, int blocks) {
  for (int i = 0; i < halvings; ++i) {
    options.width /= 2;
    options.restart_width /= 2;
    options.max_width /= 2;
  }
  const std::uint64_t need = BeamMemoryBytes(options, threads, blocks);
  return (need / kBeamMemorySharePercent + 1) * 100;
}

struct FitCase {
  const char* name;
  bool timed;    // the request has a time limit (its widths grow up to max_width)
  int halvings;  // the available memory holds the widths halved this many times (-1: none)
  int width;     // widths expected, and whether they were narrowed
  int restart_width;
  int max_width;
  bool narrowed;
  bool fits;
};

constexpr unsigned kThreads = 4;
constexpr int kBlocks = 252;

constexpr std::array<FitCase, 6> kFitCases{{
    {"plenty", false, 0, kDefaultBeamWidth, kDefaultRestartWidth, kMaxBeamWidth, false, true},
    {"one half", false, 1, kDefaultBeamWidth / 2, kDefaultRestartWidth / 2, kMaxBeamWidth / 2, true,
     true},
    {"one eighth", false, 3, kDefaultBeamWidth / 8, kDefaultRestartWidth / 8, kMaxBeamWidth / 8,
     true, true},
    {"timed, plenty", true, 0, kDefaultBeamWidth, kDefaultRestartWidth, kMaxBeamWidth, false, true},
    {"timed, one quarter", true, 2, kDefaultBeamWidth / 4, kDefaultRestartWidth / 4,
     kMaxBeamWidth / 4, true, true},
    // An untimed search never grows: its largest beam is the first, which reaches 1 while
    // max_width, halved with it, keeps its ratio to the default width.
    {"nothing", false, -1, 1, 1, kMaxBeamWidth / kDefaultBeamWidth, true, false},
}};

class MemoryChoice : public ::testing::TestWithParam<FitCase> {};

TEST_P(MemoryChoice, NarrowsTheWidthsTogetherUntilTheyFit) {
  const FitCase& c = GetParam();
  const BeamOptions request =
      BestLineOptions(std::nullopt, c.timed ? std::optional(10.0) : std::nullopt);
  const std::uint64_t available =
      c.halvings < 0 ? 0 : AvailableFor(request, c.halvings, kThreads, kBlocks);
  const MemoryFit fit = FitBeamToMemory(request, false, kThreads, kBlocks, available);
  EXPECT_EQ(fit.options.width, c.width);
  EXPECT_EQ(fit.options.restart_width, c.restart_width);
  EXPECT_EQ(fit.options.max_width, c.max_width);
  EXPECT_EQ(fit.narrowed, c.narrowed);
  EXPECT_EQ(fit.fits, c.fits);
  EXPECT_EQ(fit.need_bytes, BeamMemoryBytes(fit.options, kThreads, kBlocks));
  // What else the request says is kept.
  EXPECT_EQ(fit.options.grow_width, request.grow_width);
  EXPECT_EQ(fit.options.time_limit_seconds, request.time_limit_seconds);
}

INSTANTIATE_TEST_SUITE_P(AvailableSizes, MemoryChoice, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(MemoryChoice, AGivenWidthIsCheckedNotNarrowed) {
  const BeamOptions request = BestLineOptions(4096, std::nullopt);
  const std::uint64_t need = BeamMemoryBytes(request, kThreads, kBlocks);
  const MemoryFit enough = FitBeamToMemory(request, true, kThreads, kBlocks, need);
  EXPECT_TRUE(enough.fits);
  EXPECT_FALSE(enough.narrowed);
  const MemoryFit short_by_one = FitBeamToMemory(request, true, kThreads, kBlocks, need - 1);
  EXPECT_FALSE(short_by_one.fits);
  EXPECT_FALSE(short_by_one.narrowed);
  EXPECT_EQ(short_by_one.options.width, 4096);
}

TEST(BestLine, TheReplayCountsWhatTheRulesDid) {
  // The first click lets a block fall into a row of three of its colour, which goes with
  // it; the second takes the last block. A click on an empty cell is no hit.
  const Board start = BottomRows({"aaabc", "???a"});
  const std::vector<Click> line{{3, 15}, {4, 15}};
  Game game;
  game.StartFromBoard(start);
  const LineCheck check = ReplayLine(game, line);
  EXPECT_TRUE(check.cleared());
  EXPECT_EQ(check.hits, 2);
  EXPECT_TRUE(check.exact);
  EXPECT_EQ(game.clicks().size(), 2u);

  Game again;
  again.StartFromBoard(start);
  const std::vector<Click> with_miss{{9, 9}, {4, 15}};
  const LineCheck missed = ReplayLine(again, with_miss);
  EXPECT_FALSE(missed.cleared());
  EXPECT_EQ(missed.blocks_left, 5);
  EXPECT_EQ(missed.hits, 1);
  EXPECT_FALSE(missed.exact);

  const std::vector<Board> positions = LinePositions(start, line);
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], start);
  EXPECT_EQ(CountBlocks(positions[1]), 1);
  EXPECT_EQ(CountBlocks(positions[2]), 0);
}

TEST(BestLine, TheBeamsLineReplaysToAClear) {
  const Board start = BottomRows({"abcdabcd", "bcdabcda", "cdab"});
  ThreadPool pool(2);
  BeamOptions options = BestLineOptions(64, std::nullopt);
  const BeamResult result = SolveByBeam(start, options, pool);
  Game game;
  game.StartFromBoard(start);
  const LineCheck check = ReplayLine(game, result.clicks);
  EXPECT_TRUE(check.cleared());
  EXPECT_TRUE(check.exact);
  EXPECT_EQ(static_cast<std::size_t>(check.hits), result.clicks.size());
}

}  // namespace
}  // namespace plovix
