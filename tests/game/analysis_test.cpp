// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a played game: its backward pass on small games with given lines, then the
// real search on small boards at small widths, so that each runs in a blink.
#include "game/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/fast_engine.h"
#include "game/best_line.h"
#include "tests/support/board_builder.h"
#include "tests/support/random_boards.h"
#include "tests/support/test_clock.h"

namespace plovix {
namespace {

using testing::BottomRows;

// One column, bottom up a a b a a, played: a hit, a click on an empty cell, then four hits to
// the cleared board. Position 6 is cleared.
const Board kColumn = BottomRows({"a", "a", "b", "a", "a"});
const std::vector<Click> kColumnGame = {{0, 15}, {5, 5}, {0, 14}, {0, 15}, {0, 15}, {0, 15}};

// A stand-in line of `hits` clicks from position `index`: the backward pass reads only its
// length and its first click, which names the position.
FoundLine LineOf(int index, int hits, AnalysisSource source = AnalysisSource::kSearch) {
  return FoundLine{std::vector<Click>(static_cast<std::size_t>(hits), Click{index + 8, 1}), source};
}

// What every analysis must hold: played + needed never falls, and lost_hits is its rise.
void ExpectNeverFalls(const std::vector<MoveAnalysis>& positions) {
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    SCOPED_TRACE(i);
    const MoveAnalysis& here = positions[i];
    const MoveAnalysis& next = positions[i + 1];
    if (!here.hits_needed || !next.hits_needed) continue;
    const int rise = next.hits_played + *next.hits_needed - (here.hits_played + *here.hits_needed);
    EXPECT_GE(rise, 0);
    EXPECT_EQ(here.lost_hits, rise);
    EXPECT_EQ(here.lost_ground, rise > 0);
  }
}

struct BackwardCase {
  const char* what;
  std::size_t positions;  // the game's first positions taken (all 7: it clears)
  std::vector<std::optional<FoundLine>> found;
  std::vector<std::optional<int>> needed;
  std::vector<AnalysisSource> sources;
  std::vector<int> lost;
  // The better click of each position: the game's click j (>= 0), the stand-in line of
  // position -1 - j (< -99: none).
  std::vector<int> better;
};

constexpr int kNone = -100;
constexpr auto S = AnalysisSource::kSearch;
constexpr auto K = AnalysisSource::kKnown;
constexpr auto G = AnalysisSource::kGame;
constexpr auto N = AnalysisSource::kNone;

TEST(ValueGame, TakesTheShorterOfTheLineFoundAndTheGamesOwn) {
  const std::vector<Board> all = ReplayOnRules(kColumn, kColumnGame).positions;
  ASSERT_EQ(all.size(), 7u);
  ASSERT_EQ(CountBlocks(all[1]), CountBlocks(all[2]));  // the click on an empty cell
  ASSERT_EQ(CountBlocks(all[6]), 0);
  const BackwardCase cases[] = {
      {"a search that finds the short clear the game missed",
       7,
       {LineOf(0, 1), LineOf(1, 4), LineOf(2, 4), LineOf(3, 3), LineOf(4, 2), LineOf(5, 1), {}},
       {1, 4, 4, 3, 2, 1, 0},
       {S, S, S, S, S, S, G},
       {4, 0, 0, 0, 0, 0, 0},
       // Position 1 ties its search with the game's continuation, across the empty cell: the
       // game's next hit is the better click, as at every later position.
       {-1, 2, 2, 3, 4, 5, kNone}},
      {"a noisy search, longer than the game's continuation",
       7,
       {LineOf(0, 6), LineOf(1, 9), {}, LineOf(3, 8), LineOf(4, 2), {}, {}},
       {5, 4, 4, 3, 2, 1, 0},
       {G, G, G, G, S, G, G},
       {0, 0, 0, 0, 0, 0, 0},
       {0, 2, 2, 3, 4, 5, kNone}},
      {"a known line at the start, shorter than any search",
       7,
       {LineOf(0, 1, K), LineOf(1, 5), LineOf(2, 4), {}, {}, {}, {}},
       {1, 4, 4, 3, 2, 1, 0},
       {K, G, S, G, G, G, G},
       {4, 0, 0, 0, 0, 0, 0},
       {-1, 2, 2, 3, 4, 5, kNone}},
      {"a game saved before its end: nothing beyond the last line found",
       4,
       {{}, {}, LineOf(2, 4), {}},
       {5, 4, 4, std::nullopt},
       {G, G, S, N},
       {0, 0, 0, 0},
       // Position 1: across the empty cell, the first click of position 2's line.
       {0, -3, -3, kNone}},
  };
  for (const BackwardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::span<const Board> boards(all.data(), c.positions);
    const std::span<const Click> clicks(kColumnGame.data(), c.positions - 1);
    const std::vector<MoveAnalysis> result = ValueGame(boards, clicks, c.found);
    ASSERT_EQ(result.size(), c.positions);
    const int played[] = {0, 1, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < result.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(result[i].index, static_cast<int>(i));
      EXPECT_EQ(result[i].hits_played, played[i]);
      EXPECT_EQ(result[i].hits_needed, c.needed[i]);
      EXPECT_EQ(result[i].source, c.sources[i]);
      EXPECT_EQ(result[i].lost_hits, c.lost[i]);
      std::optional<Click> better;
      if (c.better[i] >= 0) better = kColumnGame[static_cast<std::size_t>(c.better[i])];
      if (c.better[i] < 0 && c.better[i] > kNone) better = Click{-1 - c.better[i] + 8, 1};
      EXPECT_EQ(result[i].better_click, better);
    }
    ExpectNeverFalls(result);
  }
}

// A small board of four colours that takes a few hits; `seed` picks it.
Board SmallBoard(unsigned seed, int blocks) {
  std::mt19937 rng(seed);
  return testing::RandomPlayBoard(rng, blocks);
}

// The solver's line of `board` at `width` on one thread, checked to clear it exactly; empty
// when it does not.
std::vector<Click> BeamLine(const Board& board, int width) {
  BestLineRequest request;
  request.start = board;
  request.width = width;
  request.threads = 1;
  request.read_memory = [] { return MemoryReadings{}; };
  const BestLineOutcome outcome = FindBestLine(request, nullptr, {});
  const BestLineFound* found = std::get_if<BestLineFound>(&outcome);
  if (found == nullptr || !found->replay.check.cleared() || !found->replay.check.exact) return {};
  return found->search.clicks;
}

AnalysisOptions WidthOptions(int width, unsigned threads) {
  AnalysisOptions options;
  options.search.width = width;
  options.search.threads = threads;
  // No memory figure: the fit keeps the width, whatever the machine running the test.
  options.search.read_memory = [] { return MemoryReadings{}; };
  return options;
}

// The beam's own line, searched and then played as a game: analysed with the same search,
// its start needs its hits, and none of its moves lost ground, whatever a noisier search of
// the positions after the start would say.
TEST(AnalyseGame, TheBeamsOwnLineAgreesWithItself) {
  for (const unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    const Board board = SmallBoard(seed, 40);
    const std::vector<Click> line = BeamLine(board, 4);
    ASSERT_FALSE(line.empty());
    const int hits = static_cast<int>(line.size());

    for (const int width : {4, 1, 16}) {
      SCOPED_TRACE(width);
      const GameAnalysis analysis = AnalyseGame(GameStart{"", board}, line, WidthOptions(width, 1));
      ASSERT_EQ(analysis.positions.size(), line.size() + 1);
      EXPECT_FALSE(analysis.stopped);
      ExpectNeverFalls(analysis.positions);
      const MoveAnalysis& first = analysis.positions.front();
      ASSERT_TRUE(first.hits_needed);
      if (width == 4) {
        // The same search: once, at the start; the rest is its own line's.
        EXPECT_EQ(*first.hits_needed, hits);
        EXPECT_EQ(analysis.searched, 1);
        for (std::size_t i = 0; i < analysis.positions.size(); ++i) {
          SCOPED_TRACE(i);
          const MoveAnalysis& m = analysis.positions[i];
          EXPECT_EQ(m.hits_played + m.hits_needed.value_or(-100), hits);
          EXPECT_FALSE(m.lost_ground);
          EXPECT_EQ(m.better_click, i < line.size() ? std::optional(line[i]) : std::nullopt);
        }
      } else {
        // Another search may find a shorter line, never a longer value than the line's.
        EXPECT_LE(*first.hits_needed, hits);
      }
    }
  }
}

// A game of random hits from a small board: most positions are off any line found, so many
// are searched.
std::vector<Click> RandomGame(const Board& start, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Click> clicks;
  Board board = start;
  while (CountBlocks(board) > 0) {
    std::vector<Click> filled;
    for (int row = 0; row < kBoardSize; ++row)
      for (int col = 0; col < kBoardSize; ++col)
        if (board.at(col, row) != kEmpty) filled.push_back({col, row});
    // Now and then a click on an empty cell: a position reached twice.
    if (clicks.size() % 5 == 2) clicks.push_back({0, 0});
    clicks.push_back(filled[std::uniform_int_distribution<std::size_t>(0, filled.size() - 1)(rng)]);
    board = ReplayOnRules(start, clicks).positions.back();
  }
  return clicks;
}

TEST(AnalyseGame, GivesTheSameValuesOnAnyThreadCount) {
  const Board board = SmallBoard(5, 36);
  const std::vector<Click> clicks = RandomGame(board, 7);
  ASSERT_EQ(board.at(0, 0), kEmpty);  // the clicks there hit nothing
  const GameAnalysis one = AnalyseGame(GameStart{"", board}, clicks, WidthOptions(32, 1));
  ASSERT_EQ(one.positions.size(), clicks.size() + 1);
  EXPECT_GT(one.searched, 1);
  // Positions reached twice (the empty clicks) are searched once.
  EXPECT_LT(one.searched, static_cast<int>(clicks.size()));
  ExpectNeverFalls(one.positions);
  for (const unsigned threads : {2u, 4u}) {
    SCOPED_TRACE(threads);
    const GameAnalysis many = AnalyseGame(GameStart{"", board}, clicks, WidthOptions(32, threads));
    ASSERT_EQ(many.positions.size(), one.positions.size());
    EXPECT_EQ(many.searched, one.searched);
    for (std::size_t i = 0; i < one.positions.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(many.positions[i].hits_needed, one.positions[i].hits_needed);
      EXPECT_EQ(many.positions[i].better_click, one.positions[i].better_click);
      EXPECT_EQ(many.positions[i].source, one.positions[i].source);
      EXPECT_EQ(many.positions[i].lost_hits, one.positions[i].lost_hits);
    }
  }
}

TEST(AnalyseGame, TakesAKnownLineAndRefusesOneThatDoesNotClear) {
  const Board board = SmallBoard(3, 40);
  // The known line: a wider beam's, shorter than width 1 finds (asserted, so the case shows).
  const std::vector<Click> known = BeamLine(board, 64);
  const std::vector<Click> game = RandomGame(board, 1);
  const GameAnalysis alone = AnalyseGame(GameStart{"", board}, game, WidthOptions(1, 1));
  ASSERT_TRUE(alone.positions.front().hits_needed);
  ASSERT_LT(known.size(), static_cast<std::size_t>(*alone.positions.front().hits_needed));

  struct Case {
    const char* what;
    std::vector<Click> line;
    bool taken;
  };
  std::vector<Click> cut = known;
  cut.pop_back();
  ASSERT_EQ(board.at(0, 0), kEmpty);
  std::vector<Click> missing = known;
  missing.insert(missing.begin(), Click{0, 0});  // a click on an empty cell is no hit
  for (const Case& c :
       {Case{"the wider beam's line", known, true}, Case{"a line that leaves a block", cut, false},
        Case{"a line with a click that hits nothing", missing, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<int> asked;
    AnalysisOptions options = WidthOptions(1, 1);
    options.known = [&](int index, const GameStart& position) -> std::optional<std::vector<Click>> {
      asked.push_back(index);
      // The start is the game's own; later positions are boards of their own.
      EXPECT_EQ(position.board,
                ReplayOnRules(board, game).positions[static_cast<std::size_t>(index)]);
      if (index == 0) return c.line;
      return std::nullopt;
    };
    const GameAnalysis analysis = AnalyseGame(GameStart{"", board}, game, options);
    const MoveAnalysis& first = analysis.positions.front();
    ExpectNeverFalls(analysis.positions);
    EXPECT_EQ(asked.front(), 0);
    if (c.taken) {
      EXPECT_EQ(first.hits_needed, static_cast<int>(known.size()));
      EXPECT_EQ(first.source, AnalysisSource::kKnown);
      EXPECT_EQ(first.better_click, known.front());
      // Not searched where the line was known.
      EXPECT_EQ(analysis.searched, alone.searched - 1);
    } else {
      EXPECT_EQ(first.hits_needed, alone.positions.front().hits_needed);
      EXPECT_EQ(analysis.searched, alone.searched);
    }
  }
}

// A time limit cuts only the search it ends, on the test's clock: the others run whole, and
// the analysis counts the one cut.
TEST(AnalyseGame, CountsTheSearchesATimeLimitCut) {
  const Board board = SmallBoard(5, 36);
  const std::vector<Click> clicks = RandomGame(board, 7);
  testing::TestClock clock;
  AnalysisOptions options = WidthOptions(64, 2);
  options.search.time_limit_seconds = 1.0;
  options.search.clock = &clock;
  std::vector<int> searching;
  options.searching = [&](int index, const BeamProgress&) {
    // At the first search's first layer, past its limit.
    if (searching.empty()) clock.Advance(std::chrono::seconds(2));
    if (searching.empty() || searching.back() != index) searching.push_back(index);
  };
  const GameAnalysis analysis = AnalyseGame(GameStart{"", board}, clicks, options);
  ASSERT_EQ(analysis.positions.size(), clicks.size() + 1);
  EXPECT_FALSE(analysis.stopped);
  EXPECT_EQ(analysis.cut_by_time, 1);
  ASSERT_FALSE(searching.empty());
  EXPECT_EQ(searching.front(), 0);
  EXPECT_TRUE(std::is_sorted(searching.begin(), searching.end()));
  EXPECT_LE(static_cast<int>(searching.size()), analysis.searched);
  ExpectNeverFalls(analysis.positions);
}

TEST(AnalyseGame, StopsAtAPositionsEndAndKeepsWhatItReached) {
  const Board board = SmallBoard(9, 30);
  const std::vector<Click> clicks = RandomGame(board, 4);
  ASSERT_GT(clicks.size(), 4u);
  const GameAnalysis whole = AnalyseGame(GameStart{"", board}, clicks, WidthOptions(8, 2));
  for (const int stop_after : {1, 3}) {
    SCOPED_TRACE(stop_after);
    std::atomic<bool> stop{false};
    int last_done = 0;
    const GameAnalysis analysis = AnalyseGame(
        GameStart{"", board}, clicks, WidthOptions(8, 2),
        [&](int done, int) {
          last_done = done;
          if (done == stop_after) stop.store(true);
        },
        &stop);
    EXPECT_TRUE(analysis.stopped);
    EXPECT_EQ(last_done, stop_after);
    ASSERT_EQ(analysis.positions.size(), static_cast<std::size_t>(stop_after));
    ExpectNeverFalls(analysis.positions);
    // The last position reached: its next was not searched, so no ground is said lost there.
    EXPECT_FALSE(analysis.positions.back().lost_ground);
    EXPECT_EQ(analysis.positions.back().lost_hits, 0);
    for (std::size_t i = 0; i < analysis.positions.size(); ++i) {
      SCOPED_TRACE(i);
      const MoveAnalysis& m = analysis.positions[i];
      // Never more than what the game itself went on to take.
      ASSERT_TRUE(m.hits_needed);
      EXPECT_LE(m.hits_played + *m.hits_needed, whole.positions.back().hits_played);
      EXPECT_GE(*m.hits_needed, *whole.positions[i].hits_needed);
    }
  }
  // Stopped before it starts: nothing, and no thread started.
  const std::atomic<bool> stopped{true};
  const GameAnalysis none =
      AnalyseGame(GameStart{"", board}, clicks, WidthOptions(8, 2), {}, &stopped);
  EXPECT_TRUE(none.positions.empty());
  EXPECT_TRUE(none.stopped);
  EXPECT_FALSE(none.fit);
}

}  // namespace
}  // namespace plovix
