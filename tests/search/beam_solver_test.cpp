// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver: its games replay to an empty board on the literal rules, it finds the
// optimum where an exhaustive search knows it, and its result ignores the thread count. Time
// limits run on a clock the test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "core/rules.h"
#include "game/headless_game.h"
#include "search/beam_solver.h"
#include "search/limits.h"
#include "tests/support/board_builder.h"
#include "tests/support/sanitizer.h"
#include "tests/support/test_allocator.h"
#include "tests/support/test_clock.h"

namespace plovix {
namespace {

// Plays `clicks` as live clicks from `start` and returns the game: the hit count is the live
// game's own, so a click on an empty cell would show up as a missing hit.
HeadlessGame Replay(const Board& start, const std::vector<Click>& clicks) {
  static const SearchLimits limits = [] {
    SearchLimits l;
    l.SetDefaults();
    return l;
  }();
  HeadlessGame game(start, limits);
  for (const Click& click : clicks) game.PlayMove(click.col, click.row);
  return game;
}

void ExpectReplaysToEmpty(const Board& start, const BeamResult& result, const std::string& what) {
  const HeadlessGame game = Replay(start, result.clicks);
  EXPECT_EQ(CountBlocks(game.board()), 0) << what;
  EXPECT_EQ(game.TotalHits, static_cast<std::int32_t>(result.clicks.size())) << what;
  EXPECT_EQ(result.blocks_left, 0) << what;
}

// The fewest clicks that empty `start`, by breadth-first search over distinct boards on the
// literal rules. Only for boards of a few blocks.
int FewestClicks(const Board& start) {
  std::set<Board, decltype([](const Board& a, const Board& b) { return a.cells < b.cells; })> seen{
      start};
  std::vector<Board> layer{start};
  Resolution resolution;
  for (int clicks = 0;; ++clicks) {
    std::vector<Board> next;
    for (const Board& board : layer) {
      if (CountBlocks(board) == 0) return clicks;
      for (int cell = 0; cell < kCellCount; ++cell) {
        if (board[cell] == kEmpty) continue;
        Board child = board;
        resolution.SimulateMove(child, cell % kBoardSize, cell / kBoardSize);
        if (seen.insert(child).second) next.push_back(child);
      }
    }
    layer = std::move(next);
  }
}

// A board of `blocks` random codes stacked at the bottom of the first `columns` columns,
// possibly with clusters and with holes left at random: packable, perhaps unsettled.
Board RandomSmallBoard(std::mt19937& random, int columns, int blocks, bool holes) {
  Board board = testing::EmptyBoard();
  std::uniform_int_distribution<int> colour(0, 3), column(0, columns - 1), coin(0, 4);
  std::vector<int> height(static_cast<std::size_t>(columns), 0);
  for (int i = 0; i < blocks; ++i) {
    const int col = column(random);
    int& h = height[static_cast<std::size_t>(col)];
    if (holes && coin(random) == 0) ++h;  // leave the cell below empty
    if (h >= kBoardSize) continue;
    board.at(col, kBoardSize - 1 - h) = kColours[static_cast<std::size_t>(colour(random))];
    ++h;
  }
  return board;
}

// The first beam and the restarts at `width`, or the restarts at `restart_width` if given.
BeamOptions Width(int width, int restart_width = 0) {
  BeamOptions options;
  options.width = width;
  options.restart_width = restart_width > 0 ? restart_width : width;
  return options;
}

TEST(BeamSolver, FindsTheOptimumOfSmallBoards) {
  // A board is fixed by the set of its blocks left (columns keep their order), so twelve
  // blocks reach at most 4096 positions: a beam that wide is an exhaustive search.
  // The literal reference is slowest under ThreadSanitizer, which needs only a few boards.
  ThreadPool pool(2);
  const std::uint32_t boards = testing::kThreadSanitized ? 3 : 10;
  for (std::uint32_t seed = 1; seed <= boards; ++seed) {
    std::mt19937 random(seed);
    const Board board = RandomSmallBoard(random, 4, 12, seed % 2 == 0);
    const BeamResult result = SolveByBeam(board, Width(4096), pool);
    const std::string what = "seed " + std::to_string(seed) + "\n" + BoardToText(board);
    ExpectReplaysToEmpty(board, result, what);
    EXPECT_EQ(static_cast<int>(result.clicks.size()), FewestClicks(board)) << what;
    EXPECT_TRUE(result.optimal) << what;
  }
}

TEST(BeamSolver, ClearsStartBoardsAndUnsettledBoards) {
  ThreadPool pool(2);
  for (const char* sequence : {"dcba", "baab", "dadc"}) {
    const Board start = TemplateWithSequence(sequence);
    ASSERT_TRUE(StartSequenceAccepted(sequence));
    const BeamResult result = SolveByBeam(start, Width(64), pool);
    ExpectReplaysToEmpty(start, result, sequence);
    EXPECT_FALSE(result.optimal) << sequence << ": layers were cut";
  }
  // Holes under blocks and clusters already present: the first click resolves both.
  Board unsettled = TemplateWithSequence("dcba");
  for (int cell : {200, 201, 202, 203, 90, 17}) unsettled[cell] = kEmpty;
  for (int cell : {240, 241, 242, 243}) unsettled[cell] = 'b';
  ExpectReplaysToEmpty(unsettled, SolveByBeam(unsettled, Width(64), pool), "unsettled");

  const Board empty = testing::EmptyBoard();
  const BeamResult none = SolveByBeam(empty, Width(8), pool);
  EXPECT_TRUE(none.clicks.empty());
  EXPECT_EQ(none.blocks_left, 0);

  // A lone block of each colour, one per column: one click each, whatever the width.
  const Board singles = testing::BottomRows({"a?b?c?d"});
  EXPECT_EQ(SolveByBeam(singles, Width(1), pool).clicks.size(), 4u);
}

TEST(BeamSolver, SameResultOnOneAndOnSeveralThreads) {
  // Widths past a participant's share of a layer, so that every table is cut and the cutoffs
  // the participants share decide what is dropped; and a first beam wider than its restarts.
  // ThreadSanitizer, many times slower over the wide beams and most of all with more threads
  // than cores, plays one sequence on three threads.
  ThreadPool one(1), three(3), five(5);
  const bool light = testing::kThreadSanitized;
  const std::vector<const char*> sequences =
      light ? std::vector<const char*>{"dcba"} : std::vector<const char*>{"dcba", "bada"};
  const std::vector<ThreadPool*> pools =
      light ? std::vector<ThreadPool*>{&three} : std::vector<ThreadPool*>{&three, &five};
  for (const char* sequence : sequences) {
    const Board start = TemplateWithSequence(sequence);
    BeamOptions weighted = Width(200), seeded = Width(200);
    weighted.ranking.scarce_weight = 2;
    seeded.ranking.tie_seed = 1;
    std::vector<std::vector<Click>> games;
    for (const BeamOptions& options : {Width(200), Width(3000, 700), weighted, seeded}) {
      const std::string what = std::string(sequence) + " width " + std::to_string(options.width) +
                               " weight " + std::to_string(options.ranking.scarce_weight) +
                               " seed " + std::to_string(options.ranking.tie_seed);
      const BeamResult serial = SolveByBeam(start, options, one);
      for (ThreadPool* pool : pools) {
        const BeamResult parallel = SolveByBeam(start, options, *pool);
        EXPECT_EQ(serial.clicks, parallel.clicks) << what;
        EXPECT_EQ(serial.simulated, parallel.simulated) << what;
        EXPECT_EQ(serial.expanded, parallel.expanded) << what;
      }
      ExpectReplaysToEmpty(start, serial, what);
      games.push_back(serial.clicks);
    }
    // Another seed keeps other positions of equal score: another game.
    EXPECT_NE(games[0], games[3]) << sequence;
  }
}

TEST(BeamSolver, NearPairsSeeTheRegionsAClickWillJoin) {
  // By regions alone a one-wide beam takes eight clicks, one per block; counting the pairs one
  // click can join (the near pairs alone, without the empty columns), it takes the fewest there
  // are.
  ThreadPool pool(1);
  const Board board = testing::BottomRows({"bcaa", "cbbb"});
  BeamOptions greedy = Width(1);
  greedy.restart_along_best = false;
  greedy.ranking.gapped_quarters = greedy.ranking.diagonal_quarters = 0;
  const BeamResult by_regions = SolveByBeam(board, greedy, pool);
  greedy.ranking = BeamRanking{};
  greedy.ranking.empty_column_hundredths = 0;
  const BeamResult near = SolveByBeam(board, greedy, pool);
  ExpectReplaysToEmpty(board, by_regions, "regions");
  ExpectReplaysToEmpty(board, near, "near pairs");
  EXPECT_EQ(by_regions.clicks.size(), 8u);
  EXPECT_EQ(static_cast<int>(near.clicks.size()), FewestClicks(board));
  EXPECT_EQ(near.clicks.size(), 4u);
}

TEST(BeamSolver, AScarceWeightCountsTheBlocksThatTakeAClickEach) {
  // Two c and two a can only go one click each, so four clicks at least, and four will do if
  // the four d vanish together. By regions alone a one-wide beam clicks its way through the d.
  ThreadPool pool(1);
  const Board board = testing::BottomRows({"cdd", "aa", "d", "d", "c"});
  BeamOptions greedy = Width(1);
  greedy.restart_along_best = false;
  greedy.ranking.gapped_quarters = greedy.ranking.diagonal_quarters = 0;
  const BeamResult by_regions = SolveByBeam(board, greedy, pool);
  greedy.ranking.scarce_weight = 1;
  const BeamResult weighted = SolveByBeam(board, greedy, pool);
  ExpectReplaysToEmpty(board, weighted, "weighted");
  EXPECT_EQ(FewestClicks(board), 4);
  EXPECT_EQ(weighted.clicks.size(), 4u);
  EXPECT_GT(by_regions.clicks.size(), 4u);

  // With a time limit, after the default schedule at width 1 by the regions alone (the longer
  // game above), the first growing round (the near pairs with a scarce weight of 1, four times
  // as wide) already finds the four clicks. The time runs out as the next round begins.
  BeamOptions growing = greedy;
  growing.ranking.scarce_weight = 0;
  growing.grow_width = true;
  growing.time_limit_seconds = 0.5;
  testing::TestClock clock;
  const BeamResult grown = SolveByBeam(
      board, growing, pool,
      [&](const BeamProgress& p) {
        if (p.round > 2) clock.Advance(std::chrono::seconds(1));
      },
      clock);
  ExpectReplaysToEmpty(board, grown, "grown");
  EXPECT_EQ(grown.clicks.size(), 4u);
  EXPECT_TRUE(grown.timed_out);
  EXPECT_EQ(grown.completed_width, 4);

  // Once a width holds every position of every layer, the clear is the shortest: the search
  // ends there, however much time is left (the clock stands still).
  growing.time_limit_seconds = 3600;
  const BeamResult proven = SolveByBeam(board, growing, pool, {}, testing::TestClock());
  ExpectReplaysToEmpty(board, proven, "proven");
  EXPECT_EQ(proven.clicks.size(), 4u);
  EXPECT_TRUE(proven.optimal);
  EXPECT_FALSE(proven.timed_out);
  EXPECT_LE(proven.completed_width, 128) << "eight blocks leave at most 70 positions a layer";
}

TEST(BeamSolver, RestartsNeverLengthenTheGame) {
  ThreadPool pool(2);
  const Board start = TemplateWithSequence("badc");
  BeamOptions plain = Width(128);
  plain.restart_along_best = false;
  const BeamResult first = SolveByBeam(start, plain, pool);
  const BeamResult restarted = SolveByBeam(start, Width(128), pool);
  EXPECT_LE(restarted.clicks.size(), first.clicks.size());
  ExpectReplaysToEmpty(start, restarted, "restarted");
}

TEST(BeamSolver, ATimeLimitStillEndsOnAClear) {
  // Every reading of the clock moves it on a second, so a limit of n seconds passes at the
  // (n + 2)-th reading: with 0.5 before the first layer, where the best position so far is the
  // start, finished greedily; with more, in the middle of a layer of the first beam, where the
  // pool's threads read the clock.
  const Board start = TemplateWithSequence("dcba");
  struct Case {
    double seconds;
    unsigned threads;
  };
  for (const Case c : {Case{0.5, 2}, Case{20, 1}, Case{20, 3}}) {
    const std::string what =
        std::to_string(c.seconds) + " s on " + std::to_string(c.threads) + " threads";
    ThreadPool pool(c.threads);
    BeamOptions options = Width(1 << 20);
    options.time_limit_seconds = c.seconds;
    options.grow_width = true;
    const BeamResult result =
        SolveByBeam(start, options, pool, {}, testing::TestClock(std::chrono::seconds(1)));
    EXPECT_TRUE(result.timed_out) << what;
    EXPECT_EQ(result.completed_width, 0) << what;
    if (c.seconds < 1) {
      EXPECT_EQ(result.expanded, 0u) << what;
    } else {
      EXPECT_GT(result.expanded, 0u) << what;
    }
    ExpectReplaysToEmpty(start, result, what);
  }
}

// A stop flag ends the search as a time limit does, with no limit too, and still on a full
// clear. The flag is set from the progress callback, so it lands at the same point of the
// search on any number of threads: the results agree.
TEST(BeamSolver, AStopEndsTheSearchOnAClear) {
  const Board start = TemplateWithSequence("dcba");
  ThreadPool one(1), three(3);
  // First beams only, but where the stop lands in a restart: the restarts' many short beams
  // are slow on three threads under the sanitizers.
  BeamOptions first_only = Width(64);
  first_only.restart_along_best = false;
  const BeamResult unstopped = SolveByBeam(start, first_only, one);
  BeamOptions growing = first_only;
  growing.width = growing.restart_width = 8;
  growing.grow_width = true;
  growing.max_width = 16;
  growing.time_limit_seconds = 3600;  // the clock stands still: only the stop ends it
  struct Case {
    const char* what;
    BeamOptions options;
    bool (*stop_at)(const BeamProgress&);  // null: set before the search
    bool interrupted;
    int completed_width;
    std::size_t most_clicks;  // 0: no bound
  };
  const Case cases[] = {
      {"before the first layer", first_only, nullptr, true, 0, 0},
      {"after layer 3 of the first beam", first_only,
       [](const BeamProgress& p) { return p.start_step == 0 && p.layer == 3; }, true, 0, 0},
      // The first beam's clear is kept, or a shorter one a restart found.
      {"in the first restart", Width(64), [](const BeamProgress& p) { return p.start_step > 0; },
       true, 0, unstopped.clicks.size()},
      {"in a growing search's second width", growing,
       [](const BeamProgress& p) { return p.width > 8; }, true, 8, 0},
      {"never set", first_only, [](const BeamProgress&) { return false; }, false, 64,
       unstopped.clicks.size()},
  };
  for (const Case& c : cases) {
    std::vector<BeamResult> results;
    for (ThreadPool* pool : {&one, &three}) {
      std::atomic<bool> stop{c.stop_at == nullptr};
      BeamOptions options = c.options;
      options.stop = &stop;
      results.push_back(SolveByBeam(
          start, options, *pool,
          [&](const BeamProgress& p) {
            EXPECT_FALSE(stop.load()) << c.what << ": a layer ran after the stop";
            if (c.stop_at && c.stop_at(p)) stop.store(true);
          },
          testing::TestClock()));
    }
    const BeamResult& result = results.front();
    EXPECT_EQ(result.clicks, results.back().clicks) << c.what;
    EXPECT_EQ(result.expanded, results.back().expanded) << c.what;
    EXPECT_EQ(result.interrupted, c.interrupted) << c.what;
    EXPECT_FALSE(result.timed_out) << c.what;
    EXPECT_EQ(result.completed_width, c.completed_width) << c.what;
    ExpectReplaysToEmpty(start, result, c.what);
    if (c.stop_at == nullptr) {
      EXPECT_EQ(result.expanded, 0u) << c.what << ": the start is finished greedily";
    }
    if (c.most_clicks > 0) {
      EXPECT_LE(result.clicks.size(), c.most_clicks) << c.what;
    }
    if (!c.interrupted) {
      EXPECT_EQ(result.clicks, unstopped.clicks) << c.what;
    }
  }
}

// Each progress report names its round as the result counts them: 1 through the default
// schedule, then one per width of a growing search. The round never goes back, while the
// layer does at each beam's start (a restart, another ranking, a wider width).
TEST(BeamSolver, ProgressNamesItsRound) {
  const Board start = TemplateWithSequence("dcba");
  ThreadPool pool(2);
  BeamOptions growing = Width(8);
  growing.grow_width = true;
  growing.max_width = 32;
  growing.time_limit_seconds = 3600;  // the clock stands still: the widest round ends it
  std::vector<BeamProgress> reports;
  const BeamResult result = SolveByBeam(
      start, growing, pool, [&](const BeamProgress& p) { reports.push_back(p); },
      testing::TestClock());
  ASSERT_EQ(result.rounds.size(), 3u);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().round, 1);
  EXPECT_EQ(reports.back().round, 3);
  bool layer_went_back = false;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const BeamProgress& p = reports[i];
    ASSERT_GE(p.round, 1);
    ASSERT_LE(p.round, 3);
    const BeamRound& round = result.rounds[static_cast<std::size_t>(p.round - 1)];
    EXPECT_TRUE(p.width == round.width || p.width == round.restart_width)
        << "report " << i << ": width " << p.width << " in round " << p.round;
    if (i == 0) continue;
    EXPECT_GE(p.round, reports[i - 1].round) << "report " << i;
    if (p.round == reports[i - 1].round && p.layer < reports[i - 1].layer) layer_went_back = true;
  }
  EXPECT_TRUE(layer_went_back);
}

// The default schedule under a small work budget: a probe of 16 positions, then a first beam
// of 256 and restarts of 32, narrowed or cut short as the budget says. Every budget ends on a
// full clear, the same on one thread and on three, and a smaller budget never spends more.
TEST(BeamSchedule, AWorkBudgetEndsTheSearchOnAClearOnAnyThreadCount) {
  const Board start = TemplateWithSequence("dcba");
  ThreadPool one(1), three(3);
  BeamOptions options = Width(256, 32);
  options.probe_width = 16;
  options.work_budget.reset();
  const BeamResult unbounded = SolveByBeam(start, options, one);
  ASSERT_FALSE(unbounded.budget_limited);
  struct Case {
    std::uint64_t budget;
    bool limited;
  };
  // Less than a layer: the start board finished greedily. Then cuts in the probe, in the first
  // beam or in its restarts; and a budget that pays for the whole schedule.
  const std::uint64_t whole = 4 * unbounded.work;
  for (const Case c :
       {Case{1, true}, Case{unbounded.work / 50, true}, Case{unbounded.work / 4, true},
        Case{unbounded.work / 2, true}, Case{whole, false}}) {
    const std::string what = "budget " + std::to_string(c.budget);
    options.work_budget = c.budget;
    const BeamResult serial = SolveByBeam(start, options, one);
    const BeamResult parallel = SolveByBeam(start, options, three);
    ExpectReplaysToEmpty(start, serial, what);
    EXPECT_EQ(serial.clicks, parallel.clicks) << what;
    EXPECT_EQ(serial.work, parallel.work) << what;
    EXPECT_EQ(serial.budget_limited, c.limited) << what;
    EXPECT_FALSE(serial.timed_out) << what;
    if (c.budget == 1) {
      EXPECT_EQ(serial.expanded, 0u) << what;
    }
    if (c.limited) {
      EXPECT_LT(serial.work, unbounded.work) << what;
    } else {
      // The probe's game is kept only if shorter: the schedule's own result or better.
      EXPECT_LE(serial.clicks.size(), unbounded.clicks.size()) << what;
      ASSERT_EQ(serial.rounds.size(), 1u) << what;
      EXPECT_EQ(serial.rounds[0].width, 256) << what;
      EXPECT_EQ(serial.rounds[0].restart_width, 32) << what;
      EXPECT_TRUE(serial.rounds[0].completed) << what;
    }
  }
}

// A time limit at least as long as the default schedule takes runs that schedule whole, then
// grows: its line is never longer than the default's. The clock moves a millisecond per
// reading, so the readings of the default schedule (run with a limit it never reaches, so
// that it reads the clock, and without growing) say how long it took. Budgets that narrow
// the widths, and one that does not.
TEST(BeamSchedule, MoreTimeIsNeverWorseThanTheDefault) {
  ThreadPool pool(2);
  const std::vector<const char*> sequences = testing::kThreadSanitized
                                                 ? std::vector<const char*>{"dcba"}
                                                 : std::vector<const char*>{"dcba", "bada", "cbab"};
  for (const char* sequence : sequences) {
    const Board start = TemplateWithSequence(sequence);
    for (const std::uint64_t budget : {std::uint64_t{3'000'000}, std::uint64_t{100'000'000}}) {
      BeamOptions options = Width(128, 16);
      options.probe_width = 8;
      options.max_width = 256;
      options.grow_width = true;
      options.work_budget = budget;
      options.grow_width = false;
      options.time_limit_seconds = 1e9;
      const testing::TestClock measured(std::chrono::milliseconds(1));
      const BeamResult plain = SolveByBeam(start, options, pool, {}, measured);
      options.grow_width = true;
      ExpectReplaysToEmpty(start, plain, sequence);
      const double seconds = static_cast<double>(measured.reads()) / 1000;
      for (const double factor : {1.0, 1.5, 4.0}) {
        const std::string what = std::string(sequence) + " budget " + std::to_string(budget) +
                                 ", limit " + std::to_string(factor) + " x the default's time";
        options.time_limit_seconds = factor * seconds + 0.001;
        const BeamResult limited =
            SolveByBeam(start, options, pool, {}, testing::TestClock(std::chrono::milliseconds(1)));
        ExpectReplaysToEmpty(start, limited, what);
        EXPECT_LE(limited.clicks.size(), plain.clicks.size()) << what;
        ASSERT_FALSE(limited.rounds.empty()) << what;
        EXPECT_EQ(limited.rounds[0].width, plain.rounds[0].width) << what;
        EXPECT_EQ(limited.rounds[0].restart_width, plain.rounds[0].restart_width) << what;
        EXPECT_EQ(limited.rounds[0].completed, plain.rounds[0].completed) << what;
        EXPECT_EQ(limited.budget_limited, plain.budget_limited) << what;
      }
    }
  }
}

TEST(BeamSolver, ReportsProgressBetweenLayers) {
  // Each report moves the clock on a quarter of a second: the elapsed times are the search's
  // own clock's.
  ThreadPool pool(1);
  testing::TestClock clock;
  std::vector<BeamProgress> reports;
  const BeamResult result = SolveByBeam(
      TemplateWithSequence("dcba"), Width(16), pool,
      [&](const BeamProgress& p) {
        reports.push_back(p);
        clock.Advance(std::chrono::milliseconds(250));
      },
      clock);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().layer, 1);
  EXPECT_EQ(reports.front().best_hits, -1);
  EXPECT_GE(reports.back().best_hits, static_cast<int>(result.clicks.size()));
  EXPECT_GT(reports.back().start_step, 0);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_DOUBLE_EQ(reports[i].elapsed_seconds, 0.25 * static_cast<double>(i)) << "report " << i;
  }
  EXPECT_FALSE(result.timed_out) << "no limit, however much time passed";
}

TEST(BeamSolver, ChecksItsOptions) {
  struct Case {
    int width;
    int restart_width;
    std::optional<double> seconds;
    bool valid;
    int scarce_weight = 0;
    int max_width = kMaxBeamWidth;
  };
  const Case cases[] = {{1, 1, std::nullopt, true},
                        {kMaxBeamWidth, 1, 0.5, true},
                        {0, 8, std::nullopt, false},
                        {-3, 8, std::nullopt, false},
                        {kMaxBeamWidth + 1, 8, 1.0, false},
                        {8, 0, std::nullopt, false},
                        {8, kMaxBeamWidth + 1, std::nullopt, false},
                        {8, 8, 0.0, false},
                        {8, 8, -1.0, false},
                        {8, 8, std::nullopt, true, kMaxScarceWeight},
                        {8, 8, std::nullopt, false, -1},
                        {8, 8, std::nullopt, false, kMaxScarceWeight + 1},
                        {8, 4, 1.0, true, 0, 8},
                        {16, 8, 1.0, false, 0, 8},
                        {8, 16, std::nullopt, false, 0, 8},
                        {1, 1, std::nullopt, false, 0, 0},
                        {1, 1, std::nullopt, false, 0, kMaxBeamWidth + 1}};
  for (const Case& c : cases) {
    BeamOptions options = Width(c.width);
    options.restart_width = c.restart_width;
    options.time_limit_seconds = c.seconds;
    options.ranking.scarce_weight = c.scarce_weight;
    options.max_width = c.max_width;
    const std::optional<std::string> error = CheckBeamOptions(options);
    EXPECT_EQ(!error, c.valid) << c.width << " " << c.restart_width << " " << c.scarce_weight << " "
                               << c.max_width;
    if (error) {
      EXPECT_EQ(error->find('\n'), std::string::npos);
    }
  }
  // The near pairs' quarters: 0 .. kMaxNearQuarters each.
  for (const auto& [gapped, diagonal, valid] : {std::tuple{0, 0, true},
                                                {kMaxNearQuarters, kMaxNearQuarters, true},
                                                {-1, 3, false},
                                                {1, kMaxNearQuarters + 1, false}}) {
    BeamOptions options = Width(8);
    options.ranking.gapped_quarters = gapped;
    options.ranking.diagonal_quarters = diagonal;
    EXPECT_EQ(!CheckBeamOptions(options), valid) << gapped << " " << diagonal;
  }
  // The board terms' hundredths: within their bounds, of either sign; the empty columns' own.
  for (const auto& [empty, others, valid] :
       {std::tuple{0, 0, true},
        {-kMaxEmptyColumnHundredths, -kMaxTermHundredths, true},
        {kMaxEmptyColumnHundredths, kMaxTermHundredths, true},
        {-kMaxEmptyColumnHundredths - 1, 0, false},
        {kMaxEmptyColumnHundredths + 1, 0, false},
        {0, kMaxTermHundredths + 1, false},
        {0, -kMaxTermHundredths - 1, false}}) {
    for (int which = 0; which < 4; ++which) {
      BeamOptions options = Width(8);
      options.ranking.empty_column_hundredths = empty;
      int* const term[] = {&options.ranking.colour_hundredths, &options.ranking.height_hundredths,
                           &options.ranking.spread_hundredths, &options.ranking.lowest_hundredths};
      *term[which] = others;
      EXPECT_EQ(!CheckBeamOptions(options), valid) << empty << " " << others << " " << which;
    }
  }
  // The budget's own options: a probe of 1 .. kMaxBeamWidth, a budget of some work or none.
  BeamOptions budgeted;
  for (const int probe : {0, kMaxBeamWidth + 1}) {
    budgeted.probe_width = probe;
    EXPECT_TRUE(CheckBeamOptions(budgeted)) << "probe width " << probe;
  }
  budgeted.probe_width = 1;
  budgeted.work_budget = 0;
  EXPECT_TRUE(CheckBeamOptions(budgeted));
  budgeted.work_budget = 1;
  EXPECT_FALSE(CheckBeamOptions(budgeted));
  budgeted.work_budget.reset();
  EXPECT_FALSE(CheckBeamOptions(budgeted));
}

// An allocation that fails inside the pool's tasks ends the search on the caller with the
// std::bad_alloc, and the same pool then runs the same search as a fresh one does.
TEST(BeamSolver, AFailedAllocationReachesTheCallerAndThePoolGoesOn) {
  ThreadPool pool(4);
  const Board start = TemplateWithSequence("dcba");
  const BeamOptions options = Width(4096, 256);
  {
    // The participants' buffers (64 KiB each), which they allocate themselves, are the first.
    testing::FailingLargeAllocations fail(64 * 1024);
    EXPECT_THROW(SolveByBeam(start, options, pool), std::bad_alloc);
  }
  const BeamResult after = SolveByBeam(start, options, pool);
  ThreadPool fresh(4);
  EXPECT_EQ(after.clicks, SolveByBeam(start, options, fresh).clicks);
  ExpectReplaysToEmpty(start, after, "after the failure");
}

// What a search holds on the heap at its peak stays within BeamMemoryBytes: one and several
// participants, a first beam wider than its restarts, a small board whose layers are few, and
// a growing search whose widths stop at max_width.
TEST(BeamMemory, TheSearchStaysWithinItsEstimate) {
  std::mt19937 random(7);
  const Board small = RandomSmallBoard(random, 8, 40, false);
  BeamOptions growing = Width(4, 2);
  growing.grow_width = true;
  growing.time_limit_seconds = 600;  // never reached: the schedule ends at max_width
  growing.max_width = 64;
  struct Case {
    const char* what;
    Board start;
    BeamOptions options;
    unsigned participants;
  };
  const Case cases[] = {
      {"one participant", TemplateWithSequence("dcba"), Width(2048), 1},
      {"four participants", TemplateWithSequence("dcba"), Width(4096, 512), 4},
      {"a small board", small, Width(4096), 2},
      {"growing widths", small, growing, 2},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(CheckBeamOptions(c.options)) << c.what;
    ThreadPool pool(c.participants);
    testing::StartTrackingPeak();
    const BeamResult result = SolveByBeam(c.start, c.options, pool);
    const std::size_t peak = testing::StopTrackingPeak();
    const std::uint64_t estimate = BeamMemoryBytes(c.options, c.participants, CountBlocks(c.start));
    EXPECT_LE(peak, estimate) << c.what;
    EXPECT_GT(peak, 0u) << c.what;
    ExpectReplaysToEmpty(c.start, result, c.what);
    if (c.options.grow_width) {
      EXPECT_FALSE(result.timed_out) << c.what;
      EXPECT_FALSE(result.optimal) << c.what << ": the board was too small to need every width";
      EXPECT_EQ(result.completed_width, c.options.max_width) << c.what;
    }
  }
}

// The memory a wider beam adds is the same on one participant and on four: the layer keeps one
// set of positions however many threads fill it, and each thread only a small buffer of its
// own. So does the bound: what it adds for more participants does not grow with the width.
TEST(BeamMemory, TheThreadsDoNotMultiplyWhatTheWidthAdds) {
  const Board start = TemplateWithSequence("dcba");
  const int blocks = CountBlocks(start);
  const auto peak_of = [&](int width, unsigned participants) {
    BeamOptions options = Width(width);
    options.restart_along_best = false;
    ThreadPool pool(participants);
    testing::StartTrackingPeak();
    const BeamResult result = SolveByBeam(start, options, pool);
    const std::size_t peak = testing::StopTrackingPeak();
    ExpectReplaysToEmpty(start, result, "a first beam");
    EXPECT_LE(peak, BeamMemoryBytes(options, participants, blocks)) << width << " " << participants;
    return static_cast<double>(peak);
  };
  const double one = peak_of(8192, 1) - peak_of(4096, 1);
  const double four = peak_of(8192, 4) - peak_of(4096, 4);
  EXPECT_GT(one, 0);
  EXPECT_LT(four, 1.25 * one) << "one participant adds " << one << " bytes, four add " << four;

  const auto bound_added = [&](int width) {
    return BeamMemoryBytes(Width(width), 15, blocks) - BeamMemoryBytes(Width(width), 1, blocks);
  };
  // A round's buffer of 4096 entries of 16 bytes, held about four times over, and bookkeeping.
  constexpr std::uint64_t kPerThread = 320 * 1024;
  for (const int width : {1 << 10, 1 << 16, 1 << 20})
    EXPECT_LE(bound_added(width), 14 * kPerThread);
}

// The estimate grows with the widest beam run, the participants and the root's blocks; the
// widest beam of a growing search is max_width, of any other the wider of its two widths.
TEST(BeamMemory, TheEstimateFollowsTheWidestBeam) {
  const std::uint64_t base = BeamMemoryBytes(Width(1024, 256), 4, 200);
  EXPECT_LT(base, BeamMemoryBytes(Width(2048, 256), 4, 200));
  EXPECT_LT(base, BeamMemoryBytes(Width(1024, 256), 5, 200));
  EXPECT_LT(base, BeamMemoryBytes(Width(1024, 256), 4, 201));
  EXPECT_EQ(base, BeamMemoryBytes(Width(256, 1024), 4, 200));
  EXPECT_EQ(BeamMemoryBytes(Width(1024), 4, 256), BeamMemoryBytes(Width(1024), 4, 1000));

  BeamOptions growing = Width(1024, 256);
  growing.grow_width = true;
  EXPECT_EQ(BeamMemoryBytes(growing, 4, 200), base) << "no time limit: the widths never grow";
  growing.time_limit_seconds = 10;
  EXPECT_EQ(LargestBeamWidth(growing), kMaxBeamWidth);
  growing.max_width = 1024;
  EXPECT_EQ(BeamMemoryBytes(growing, 4, 200), base);
}

// Widths are halved together until the need fits in kBeamMemorySharePercent of what is
// available, and no further: twice the widths found would not fit.
TEST(BeamMemory, FitHalvesTheWidthsUntilTheNeedFits) {
  constexpr unsigned kThreads = 15;
  constexpr int kBlocks = 256;
  const auto need = [](const BeamOptions& o) { return BeamMemoryBytes(o, kThreads, kBlocks); };
  // The least available memory whose share holds `bytes`.
  const auto holding = [](std::uint64_t bytes) {
    return (bytes + kBeamMemorySharePercent - 1) / kBeamMemorySharePercent * 100 + 100;
  };
  BeamOptions defaults;
  // A growing search needs what its widest beam, max_width, needs.
  BeamOptions growing;
  growing.grow_width = true;
  growing.time_limit_seconds = 10;
  struct Case {
    const char* what;
    BeamOptions options;
    std::uint64_t available;
    int width;  // expected; the restart width and max_width keep their ratios to it
  };
  const Case cases[] = {
      {"plenty", defaults, std::uint64_t{1} << 50, kDefaultBeamWidth},
      {"just enough", defaults, holding(need(defaults)), kDefaultBeamWidth},
      {"just short", defaults, holding(need(defaults)) - 200, kDefaultBeamWidth / 2},
      {"a quarter", defaults, holding(need(Width(1 << 17, 1 << 14))), 1 << 17},
      {"a quarter less a byte", defaults, holding(need(Width(1 << 17, 1 << 14))) - 200, 1 << 16},
      {"nothing", defaults, 0, 1},
      {"growing, plenty", growing, std::uint64_t{1} << 50, kDefaultBeamWidth},
      // The widest beam (max_width) comes down to 1 << 18, the others keep their ratio to it.
      {"growing, capped", growing, holding(need(Width(1 << 18, 1 << 15))),
       kDefaultBeamWidth / (kMaxBeamWidth / (1 << 18))},
  };
  for (const Case& c : cases) {
    const BeamOptions fitted = FitBeamWidths(c.options, kThreads, kBlocks, c.available);
    EXPECT_EQ(fitted.width, c.width) << c.what;
    const int halvings = std::countr_zero(static_cast<unsigned>(c.options.width)) -
                         std::countr_zero(static_cast<unsigned>(fitted.width));
    EXPECT_EQ(fitted.restart_width, std::max(c.options.restart_width >> halvings, 1)) << c.what;
    EXPECT_EQ(fitted.max_width, std::max(c.options.max_width >> halvings, 1)) << c.what;
    EXPECT_FALSE(CheckBeamOptions(fitted)) << c.what;
    if (fitted.width > 1) {
      EXPECT_LE(need(fitted), c.available / 100 * kBeamMemorySharePercent) << c.what;
    }
    if (fitted.width < c.options.width) {
      BeamOptions twice = fitted;
      twice.width *= 2;
      twice.restart_width = std::min(twice.restart_width * 2, c.options.restart_width);
      twice.max_width *= 2;
      EXPECT_GT(need(twice), c.available / 100 * kBeamMemorySharePercent) << c.what;
    }
  }
}

}  // namespace
}  // namespace plovix
