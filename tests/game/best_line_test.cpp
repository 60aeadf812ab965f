// SPDX-License-Identifier: GPL-3.0-or-later
// The beam request shared by both front ends: its options, the memory choice for a table of
// available sizes, the line's replay on the live rules, and the one call that does it all.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <variant>

#include "game/best_line.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"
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
  EXPECT_FALSE(plain.repair);

  // A time limit runs the default search first, within its budget, then grows.
  const BeamOptions timed = BestLineOptions(std::nullopt, 30.0);
  EXPECT_EQ(timed.width, kDefaultBeamWidth);
  EXPECT_EQ(timed.restart_width, kDefaultRestartWidth);
  EXPECT_TRUE(timed.grow_width);
  EXPECT_EQ(timed.time_limit_seconds, 30.0);
  EXPECT_EQ(timed.work_budget, kDefaultWorkBudget);
  EXPECT_FALSE(timed.repair);

  // A width given runs to its end: no budget.
  const BeamOptions fixed = BestLineOptions(300, 5.0);
  EXPECT_EQ(fixed.width, 300);
  EXPECT_EQ(fixed.restart_width, 300);
  EXPECT_FALSE(fixed.grow_width);
  EXPECT_EQ(fixed.time_limit_seconds, 5.0);
  EXPECT_FALSE(fixed.work_budget);
  EXPECT_FALSE(fixed.repair);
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

// FitBeam on kThreads fixed threads with `available` bytes free and no other bound.
BeamFit FitWithin(const BeamOptions& options, bool fixed_width, std::uint64_t available) {
  return FitBeam({.options = options,
                  .fixed_width = fixed_width,
                  .threads = kThreads,
                  .fixed_threads = true,
                  .blocks = kBlocks},
                 MemoryReadings{.mem_available = available}, 0);
}

class MemoryChoice : public ::testing::TestWithParam<FitCase> {};

TEST_P(MemoryChoice, NarrowsTheWidthsTogetherUntilTheyFit) {
  const FitCase& c = GetParam();
  const BeamOptions request =
      BestLineOptions(std::nullopt, c.timed ? std::optional(10.0) : std::nullopt);
  const std::uint64_t available =
      c.halvings < 0 ? 0 : AvailableFor(request, c.halvings, kThreads, kBlocks);
  const BeamFit fit = FitWithin(request, false, available);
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
  const BeamFit enough = FitWithin(request, true, need);
  EXPECT_TRUE(enough.fits);
  EXPECT_FALSE(enough.narrowed);
  const BeamFit short_by_one = FitWithin(request, true, need - 1);
  EXPECT_FALSE(short_by_one.fits);
  EXPECT_FALSE(short_by_one.narrowed);
  EXPECT_EQ(short_by_one.options.width, 4096);
}

// The threads are lowered, when not given, only once the narrowest widths cannot fit; each
// thread beyond the first reserves address space, which only the address-space limit counts.
TEST(MemoryChoice, ThreadsAreLoweredOnlyWhenTheWidthsCannotFit) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kReserve = 8 * kMiB;  // per thread beyond the first
  const BeamOptions request = BestLineOptions(std::nullopt, std::nullopt);
  BeamOptions narrowest = request;
  narrowest.width = narrowest.restart_width = 1;
  narrowest.max_width = kMaxBeamWidth / kDefaultBeamWidth;
  // The address space that holds the narrowest beam on `threads` threads and no more.
  const auto limit_for = [&](unsigned threads) {
    return BeamMemoryBytes(narrowest, threads, kBlocks) + (threads - 1) * kReserve;
  };
  const MemoryReadings plenty{.mem_available = 64 * 1024 * kMiB};
  const auto limited = [&](std::uint64_t limit) {
    return MemoryReadings{
        .mem_available = 64 * 1024 * kMiB, .address_limit = limit, .address_mapped = 0};
  };
  struct Case {
    const char* what;
    MemoryReadings readings;
    unsigned threads;
    bool fixed_threads;
    unsigned threads_expected;
    bool fits;
    bool narrowed;
    std::optional<MemorySource> source;
  };
  const Case cases[] = {
      {"no figure: nothing checked", {}, 15, false, 15, true, false, std::nullopt},
      {"plenty", plenty, 15, false, 15, true, false, MemorySource::kSystem},
      // Fifteen threads' reserves alone would not leave room: the widths narrow first.
      {"widths narrowed, threads kept", limited(limit_for(15) + 64 * kMiB), 15, false, 15, true,
       true, MemorySource::kAddressSpace},
      {"room for 4 threads at the narrowest", limited(limit_for(4)), 15, false, 4, true, true,
       MemorySource::kAddressSpace},
      {"room for one thread", limited(limit_for(1)), 15, false, 1, true, true,
       MemorySource::kAddressSpace},
      {"not even one thread", limited(limit_for(1) - 1), 15, false, 1, false, true,
       MemorySource::kAddressSpace},
      {"given threads are kept and refused", limited(limit_for(4)), 15, true, 15, false, true,
       MemorySource::kAddressSpace},
      // The reserve is address space: a cgroup limit of the same size holds all the threads.
      {"a cgroup limit ignores the reserves",
       MemoryReadings{.cgroup_max = limit_for(1) + 64 * kMiB, .cgroup_current = 0}, 15, false, 15,
       true, true, MemorySource::kCgroup},
  };
  for (const Case& c : cases) {
    const BeamFit fit = FitBeam({.options = request,
                                 .threads = c.threads,
                                 .fixed_threads = c.fixed_threads,
                                 .blocks = kBlocks},
                                c.readings, kReserve);
    EXPECT_EQ(fit.threads, c.threads_expected) << c.what;
    EXPECT_EQ(fit.threads_lowered, c.threads_expected < c.threads) << c.what;
    EXPECT_EQ(fit.fits, c.fits) << c.what;
    EXPECT_EQ(fit.narrowed, c.narrowed) << c.what;
    EXPECT_EQ(fit.need_bytes, BeamMemoryBytes(fit.options, fit.threads, kBlocks)) << c.what;
    ASSERT_EQ(fit.measured.has_value(), c.source.has_value()) << c.what;
    if (!fit.measured) continue;
    EXPECT_EQ(fit.measured->source, *c.source) << c.what;
    // What is reported is what the bound leaves for the threads chosen.
    EXPECT_EQ(fit.measured->bytes, *AvailableBytes(c.readings, (fit.threads - 1) * kReserve))
        << c.what;
  }
}

// The look-ahead's pool: lowered, unless given, until each thread has its share.
TEST(MemoryChoice, LookaheadThreadsFitTheAddressSpace) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const auto limited = [](std::uint64_t limit) {
    return MemoryReadings{.address_limit = limit, .address_mapped = 10 * kMiB};
  };
  struct Case {
    const char* what;
    MemoryReadings readings;
    bool fixed;
    unsigned threads;
  };
  // 15 threads with a reserve of 1 MiB each beyond the first, and 1 MiB of work each.
  const Case cases[] = {
      {"no figure", {}, false, 15},
      {"room for all", limited(10 * kMiB + 14 * kMiB + 15 * kMiB), false, 15},
      {"room for 5", limited(10 * kMiB + 4 * kMiB + 5 * kMiB), false, 5},
      {"room for none", limited(10 * kMiB), false, 1},
      {"given", limited(10 * kMiB), true, 15},
  };
  for (const Case& c : cases) {
    const ThreadFit fit = FitLookaheadThreads(15, c.fixed, c.readings, kMiB);
    EXPECT_EQ(fit.threads, c.threads) << c.what;
    EXPECT_EQ(fit.lowered, c.threads < 15) << c.what;
  }
}

TEST(BestLine, TheReplayCountsWhatTheRulesDid) {
  // The first click lets a block fall into a row of three of its colour, which goes with
  // it; the second takes the last block. A click on an empty cell is no hit.
  const Board start = BottomRows({"aaabc", "???a"});
  const std::vector<Click> line{{3, 15}, {4, 15}};
  const ReplayedLine replay = ReplayOnRules(start, line);
  const LineCheck& check = replay.check;
  EXPECT_TRUE(check.cleared());
  EXPECT_EQ(check.hits, 2);
  EXPECT_TRUE(check.exact);
  EXPECT_EQ(replay.game.clicks().size(), 2u);

  const std::vector<Click> with_miss{{9, 9}, {4, 15}};
  const ReplayedLine missed = ReplayOnRules(start, with_miss);
  EXPECT_FALSE(missed.check.cleared());
  EXPECT_EQ(missed.check.blocks_left, 5);
  EXPECT_EQ(missed.check.hits, 1);
  EXPECT_FALSE(missed.check.exact);
  // The miss is a step of the game too, and leaves the board as it was.
  EXPECT_EQ(missed.game.clicks().size(), 2u);
  ASSERT_EQ(missed.positions.size(), 3u);
  EXPECT_EQ(missed.positions[1], start);

  const std::vector<Board>& positions = replay.positions;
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
  const LineCheck check = ReplayOnRules(start, result.clicks).check;
  EXPECT_TRUE(check.cleared());
  EXPECT_TRUE(check.exact);
  EXPECT_EQ(static_cast<std::size_t>(check.hits), result.clicks.size());
}

// The one call: a line found comes with its one replay (positions, game, check) and the fit
// it ran at, its observer told the fit before any layer; a refusal comes as a value, before
// any pool or observer call, the board's fault before the memory's.
TEST(FindBestLine, GivesTheReplayedLineOrARefusal) {
  const Board small = BottomRows({"abcdabcd", "bcdabcda", "cdab"});
  Board foreign = small;
  foreign.at(0, 15) = 'e';
  const MemoryReadings plenty{.mem_available = std::uint64_t{64} << 30};
  const MemoryReadings tiny{.mem_available = 1};
  const std::atomic<bool> stopped{true};
  using Reason = BestLineRefusal::Reason;
  struct Case {
    const char* what;
    Board start;
    MemoryReadings readings;
    const std::atomic<bool>* stop;
    std::optional<Reason> refused;
  };
  const Case cases[] = {
      {"a line", small, plenty, nullptr, std::nullopt},
      {"stopped at once: still a clear", small, plenty, &stopped, std::nullopt},
      {"other codes", foreign, plenty, nullptr, Reason::kBoardNotPackable},
      {"other codes and no memory", foreign, tiny, nullptr, Reason::kBoardNotPackable},
      {"no memory", small, tiny, nullptr, Reason::kMemoryTooSmall},
  };
  for (const Case& c : cases) {
    BestLineRequest request{.start = c.start, .width = 64, .threads = 2};
    request.read_memory = [&c] { return c.readings; };
    int fitted = 0, layers_before_fit = 0, layers = 0;
    const BestLineOutcome outcome = FindBestLine(request, c.stop,
                                                 {.fitted = [&](const BeamFit&) { ++fitted; },
                                                  .progress =
                                                      [&](const BeamProgress&) {
                                                        layers_before_fit += fitted == 0;
                                                        ++layers;
                                                      }});
    if (c.refused) {
      const auto* refusal = std::get_if<BestLineRefusal>(&outcome);
      ASSERT_NE(refusal, nullptr) << c.what;
      EXPECT_EQ(refusal->reason, *c.refused) << c.what;
      EXPECT_TRUE(refusal->fixed_width) << c.what;
      EXPECT_TRUE(refusal->fixed_threads) << c.what;
      EXPECT_EQ(fitted + layers, 0) << c.what;
      continue;
    }
    const auto* found = std::get_if<BestLineFound>(&outcome);
    ASSERT_NE(found, nullptr) << c.what;
    EXPECT_EQ(fitted, 1) << c.what;
    EXPECT_EQ(layers_before_fit, 0) << c.what;
    EXPECT_EQ(found->memory.threads, 2u) << c.what;
    EXPECT_EQ(found->memory.options.width, 64) << c.what;
    EXPECT_EQ(found->search.interrupted, c.stop != nullptr) << c.what;
    const ReplayedLine& replay = found->replay;
    EXPECT_TRUE(replay.check.cleared()) << c.what;
    EXPECT_TRUE(replay.check.exact) << c.what;
    ASSERT_EQ(replay.positions.size(), found->search.clicks.size() + 1) << c.what;
    EXPECT_EQ(replay.positions.front(), c.start) << c.what;
    EXPECT_EQ(replay.positions.back(), replay.game.board()) << c.what;
    EXPECT_EQ(replay.game.clicks().size(), found->search.clicks.size()) << c.what;
    if (c.stop != nullptr) continue;
    // The line is the solver's own for the same options, on any pool.
    ThreadPool pool(3);
    const BeamResult direct = SolveByBeam(c.start, BestLineOptions(64, std::nullopt), pool);
    EXPECT_EQ(found->search.clicks, direct.clicks) << c.what;
    EXPECT_EQ(found->search.work, direct.work) << c.what;
  }
}

}  // namespace
}  // namespace plovix
