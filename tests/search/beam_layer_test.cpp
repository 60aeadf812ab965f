// SPDX-License-Identifier: GPL-3.0-or-later
// One beam layer under schedules the test chooses: which participant runs which task of a
// round, and which takes none (as happens when threads share cores), never changes the
// positions a layer keeps, their paths, or the work it counts. The schedules are injected
// through a TaskRunner that runs every task on the calling thread, so each verdict is the same
// on any machine and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/fast_engine.h"
#include "core/random_board.h"
#include "core/rules.h"
#include "search/beam_layer.h"
#include "search/deadline.h"
#include "search/task_runner.h"
#include "tests/support/board_builder.h"
#include "tests/support/sanitizer.h"
#include "tests/support/test_clock.h"

namespace plovix::beam {
namespace {

// Which participant runs task `task` of job `job` (the runner's jobs counted from 0) on a
// runner of `participants`.
using Assign = unsigned (*)(std::uint64_t job, int task, unsigned participants);

struct Schedule {
  const char* name;
  Assign assign;
  bool last_first = false;  // a job's tasks run from the last index to the first
};

// A layer's rounds are jobs whose tasks fill per-participant buffers: a participant that the
// schedule gives no task leaves its buffer empty, one given several fills it in the first.
const Schedule kSchedules[] = {
    {"one task each", [](std::uint64_t, int task, unsigned n) { return task % n; }},
    {"every task on the caller", [](std::uint64_t, int, unsigned) { return 0u; }},
    {"the last participant never",
     [](std::uint64_t, int task, unsigned n) { return task % std::max(n - 1, 1u); }},
    // A round is two jobs, the participants' expansion and then the merge: in every other
    // round the caller works alone, after a round where every participant left part of a
    // chunk over.
    {"the caller alone in every other round",
     [](std::uint64_t job, int task, unsigned n) { return job / 2 % 2 == 1 ? 0u : task % n; }},
    {"the last takes none every third job",
     [](std::uint64_t job, int task, unsigned n) {
       return job % 3 == 2 ? task % std::max(n - 1, 1u) : task % n;
     }},
    {"seeded at random",
     [](std::uint64_t job, int task, unsigned n) {
       return static_cast<unsigned>(Mix64(job << 20 | static_cast<std::uint64_t>(task)) % n);
     }},
    // A job that holds tasks of two kinds (the play of the kept children and the order of the
    // next layer's parents) may run them in any order.
    {"the last task first", [](std::uint64_t, int task, unsigned n) { return task % n; }, true},
};

// Runs each job's tasks one after another on the calling thread, each as the participant the
// schedule names, in the order it names.
class ScriptedRunner final : public TaskRunner {
 public:
  ScriptedRunner(unsigned participants, const Schedule& schedule)
      : participants_(participants), schedule_(schedule) {}

  unsigned participants() const override { return participants_; }

  void ParallelFor(int count, const std::function<void(int, unsigned)>& task) override {
    const std::uint64_t job = jobs_++;
    for (int k = 0; k < count; ++k) {
      const int i = schedule_.last_first ? count - 1 - k : k;
      task(i, schedule_.assign(job, i, participants_) % participants_);
    }
  }

 private:
  const unsigned participants_;
  const Schedule& schedule_;
  std::uint64_t jobs_ = 0;
};

// Runs every task on the caller as participant 0, and notes the most tasks any job had.
class CountingRunner final : public TaskRunner {
 public:
  explicit CountingRunner(unsigned participants) : participants_(participants) {}
  unsigned participants() const override { return participants_; }
  void ParallelFor(int count, const std::function<void(int, unsigned)>& task) override {
    most_tasks_ = std::max(most_tasks_, count);
    for (int i = 0; i < count; ++i) task(i, 0);
  }
  int most_tasks() const { return most_tasks_; }

 private:
  const unsigned participants_;
  int most_tasks_ = 0;
};

// The bottom `rows` rows of a board where no two neighbours are alike: every block is a
// distinct click, so a chunk of parents has more children than a participant's round buffer
// holds.
Board Diagonals(int rows) {
  Board board = testing::EmptyBoard();
  for (int row = kBoardSize - rows; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col)
      board.at(col, row) = "abcd"[static_cast<std::size_t>(row + 2 * col) % 4];
  }
  return board;
}

// A kept position as the test compares it: its board's hash and its path from the root.
struct Kept {
  std::uint64_t hash;
  Path path;
  bool operator==(const Kept&) const = default;
  bool operator<(const Kept& o) const { return hash != o.hash ? hash < o.hash : path < o.path; }
};

// The literal cut of the layer after `layer`'s last: of every child of every position, the
// first `width` distinct ones in the layer order (Before), as a sorted set.
struct Cut {
  std::vector<Kept> kept;
  std::size_t distinct = 0;  // children, counting each position once
};

Cut LiteralCut(const BeamLayer& layer, std::size_t depth, int width, const BeamRanking& ranking) {
  const std::vector<PackedBoard>& parents = layer.boards();
  std::vector<LayerEntry> children;
  // The root's score, which the layer sets as it runs the first layer.
  const int root_score = ScoreOf(parents[0], ranking);
  for (std::size_t p = 0; p < parents.size(); ++p) {
    ForEachDistinctClick(parents[p], [&](int col, int row) {
      PackedBoard child = parents[p];
      layer.engine().SimulateMove(child, col, row);
      int score = ScoreOf(child, ranking);
      // A click that removed more than its own block scores at most its parent's score.
      if (ranking.clear_holds_parent && child.CountBlocks() + 1 < parents[p].CountBlocks())
        score = std::min(score, depth == 0 ? root_score : int{layer.scores()[p]});
      children.push_back(LayerEntry::Make(LayerHash(child, ranking.tie_seed), score,
                                          static_cast<std::uint32_t>(p), CellOf(col, row)));
    });
  }
  std::sort(children.begin(), children.end(), Before());
  Cut cut;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const LayerEntry& c = children[i];
    if (i > 0 && c.hash == children[i - 1].hash && c.score() == children[i - 1].score()) continue;
    if (cut.distinct++ >= static_cast<std::size_t>(width)) continue;
    Path path = layer.PathTo(c.parent(), depth);
    path.push_back(c.cell());
    cut.kept.push_back({c.hash, std::move(path)});
  }
  std::sort(cut.kept.begin(), cut.kept.end());
  return cut;
}

// What the layer holds after layer `depth`, as a sorted set.
std::vector<Kept> KeptSet(const BeamLayer& layer, std::size_t depth, const BeamRanking& ranking) {
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < layer.boards().size(); ++i)
    kept.push_back({LayerHash(layer.boards()[i], ranking.tie_seed), layer.PathTo(i, depth)});
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The moves that expanding every one of `boards` once simulates.
std::uint64_t MovesToExpand(const std::vector<PackedBoard>& boards) {
  std::uint64_t moves = 0;
  for (const PackedBoard& b : boards) ForEachDistinctClick(b, [&](int, int) { ++moves; });
  return moves;
}

// A beam of `width` from `start` run to its first clear: the line, the work, and each layer's
// kept positions in the order the layer stores them.
struct BeamRun {
  Path line;
  std::uint64_t expanded = 0;
  std::uint64_t simulated = 0;
  std::vector<std::vector<std::uint64_t>> layers;
};

BeamRun RunToClear(TaskRunner& runner, const Board& start, int width, const BeamRanking& ranking) {
  const testing::TestClock clock;
  const Deadline deadline(clock, std::nullopt);
  BeamLayer layer(runner, deadline);
  layer.Start(Pack(start));
  BeamRun run;
  for (std::size_t depth = 0; depth < static_cast<std::size_t>(kCellCount); ++depth) {
    const BeamLayer::End end = layer.Run(width, ranking, depth > 0, depth);
    std::vector<std::uint64_t>& stored = run.layers.emplace_back();
    for (const PackedBoard& b : layer.boards()) stored.push_back(LayerHash(b, ranking.tie_seed));
    stored.push_back(end.best);
    if (end.best_score == 0) {
      run.line = layer.PathTo(end.best, depth + 1);
      break;
    }
  }
  run.expanded = layer.expanded();
  run.simulated = layer.simulated();
  return run;
}

struct Fixture {
  const char* name;
  Board start;
  int width;
  BeamRanking ranking;
};

BeamRanking WeightedAndSeeded() {
  BeamRanking ranking;
  ranking.scarce_weight = 2;
  ranking.tie_seed = 3;
  return ranking;
}

// Every board term, of both signs, and clears held to their parents' scores.
BeamRanking TermsAndHeld() {
  BeamRanking ranking;
  ranking.colour_hundredths = 21;
  ranking.empty_column_hundredths = -17;
  ranking.height_hundredths = -15;
  ranking.spread_hundredths = 12;
  ranking.lowest_hundredths = -50;
  ranking.clear_holds_parent = true;
  return ranking;
}

// The layers merge positions by hash, so boards a click or two apart must hash apart: every
// board that recolours one block, or two blocks of the bottom rows (where each plane's word
// ends), has a hash of its own, under any seed.
TEST(LayerHash, BoardsThatDifferInABlockOrTwoHashApart) {
  struct Case {
    const char* name;
    Board board;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {"random, seed 0", RandomBoard({.seed = 11}), 0},
      {"random, seed 3", RandomBoard({.seed = 12}), 3},
      {"dcba, seed 1", TemplateWithSequence("dcba"), 1},
  };
  for (const Case& c : cases) {
    std::set<std::uint64_t> hashes{LayerHash(Pack(c.board), c.seed)};
    std::size_t boards = 1;
    const auto add = [&](const Board& b) {
      hashes.insert(LayerHash(Pack(b), c.seed));
      ++boards;
    };
    const auto recolour = [&](Board b, int cell, std::size_t shift) {
      const std::size_t own = static_cast<std::size_t>(
          std::find(kColours.begin(), kColours.end(), b[cell]) - kColours.begin());
      b[cell] = kColours[(own + shift) % 4];
      return b;
    };
    for (int cell = 0; cell < kCellCount; ++cell) {
      for (std::size_t shift = 1; shift < 4; ++shift) add(recolour(c.board, cell, shift));
    }
    const int bottom = kCellCount - 2 * kBoardSize;
    for (int first = bottom; first < kCellCount; ++first) {
      for (int second = first + 1; second < kCellCount; ++second) {
        for (std::size_t a = 1; a < 4; ++a) {
          for (std::size_t b = 1; b < 4; ++b) add(recolour(recolour(c.board, first, a), second, b));
        }
      }
    }
    EXPECT_EQ(hashes.size(), boards) << c.name;
  }
}

// Layer by layer against the literal cut: whatever the schedule, every parent is expanded
// exactly once (the moves counted are the parents' distinct clicks and the kept children's
// plays) and the positions kept, with their paths, are the first `width` of all children.
// Widths of several round buffers, so that a round that every participant ends in the middle
// of a range can come before the round the cut begins.
TEST(BeamLayer, KeepsTheExactCutWhateverTheSchedule) {
  struct Case {
    Fixture fixture;
    std::size_t layers;
  };
  const Case cases[] = {
      {{"diagonals, 6 rows", Diagonals(6), 16384, {}}, 3},
      {{"diagonals", Diagonals(16), 1024, {}}, 4},
      {{"dcba, weighted and seeded", TemplateWithSequence("dcba"), 16384, WeightedAndSeeded()}, 2},
      {{"dcba, terms and held clears", TemplateWithSequence("dcba"), 2048, TermsAndHeld()}, 6},
  };
  for (const auto& [f, layers] : cases) {
    for (const Schedule& schedule : kSchedules) {
      const std::string what = std::string(f.name) + ", " + schedule.name;
      ScriptedRunner runner(4, schedule);
      const testing::TestClock clock;
      const Deadline deadline(clock, std::nullopt);
      BeamLayer layer(runner, deadline);
      layer.Start(Pack(f.start));
      for (std::size_t depth = 0; depth < layers; ++depth) {
        const Cut literal = LiteralCut(layer, depth, f.width, f.ranking);
        const std::uint64_t moves = MovesToExpand(layer.boards());
        const std::uint64_t simulated_before = layer.simulated();
        const BeamLayer::End end = layer.Run(f.width, f.ranking, depth > 0, depth);
        const std::string at = what + ", layer " + std::to_string(depth + 1);
        ASSERT_FALSE(end.out_of_time) << at;
        EXPECT_EQ(layer.simulated() - simulated_before, moves + layer.boards().size())
            << at << ": a parent was not expanded exactly once";
        EXPECT_TRUE(KeptSet(layer, depth + 1, f.ranking) == literal.kept)
            << at << ": not the literal cut";
        EXPECT_EQ(end.dropped, literal.distinct > static_cast<std::size_t>(f.width)) << at;
      }
    }
  }
}

// The same line, the same layers in the same order and the same work on one participant and
// on several, under every schedule. The sanitizer builds, many times slower (and with nothing
// to check in a runner of one thread), try one board on one count.
TEST(BeamLayer, SameLineAndWorkOnAnyParticipantsAndSchedule) {
  struct Case {
    Fixture fixture;
    std::vector<unsigned> participants;
  };
  const bool light = testing::kSanitized;
  const Case cases[] = {
      {{"diagonals, 4 rows", Diagonals(4), 8192, {}},
       light ? std::vector<unsigned>{4} : std::vector<unsigned>{4, 7}},
      {{"dcba, weighted and seeded", TemplateWithSequence("dcba"), 1024, WeightedAndSeeded()},
       light ? std::vector<unsigned>{} : std::vector<unsigned>{2, 3, 7}},
      {{"dcba, terms and held clears", TemplateWithSequence("dcba"), 1024, TermsAndHeld()},
       light ? std::vector<unsigned>{} : std::vector<unsigned>{3, 7}},
  };
  for (const auto& [f, counts] : cases) {
    if (counts.empty()) continue;
    ScriptedRunner alone(1, kSchedules[0]);
    const BeamRun reference = RunToClear(alone, f.start, f.width, f.ranking);
    ASSERT_FALSE(reference.line.empty()) << f.name;
    for (const unsigned participants : counts) {
      for (const Schedule& schedule : kSchedules) {
        const std::string what =
            std::string(f.name) + ", " + schedule.name + ", " + std::to_string(participants);
        ScriptedRunner runner(participants, schedule);
        const BeamRun run = RunToClear(runner, f.start, f.width, f.ranking);
        EXPECT_EQ(run.line, reference.line) << what;
        EXPECT_EQ(run.expanded, reference.expanded) << what;
        EXPECT_EQ(run.simulated, reference.simulated) << what;
        EXPECT_TRUE(run.layers == reference.layers) << what << ": the layers differ";
      }
    }
  }
}

// A layer of fewer than sixteen chunks of parents (960 at most) is one task per job, however many
// participants the runner has: every other participant would take nothing or wait to be woken, and
// on a busy machine a job is as slow as the slowest participant it waits for. Wider layers are
// shared.
TEST(BeamLayer, ANarrowLayerIsOneTaskPerJobAndAWideOneIsShared) {
  struct Case {
    const char* name;
    Board start;
    int width;
    std::size_t layers;
    bool shared;  // some job of the layers has more than one task
  };
  const Case cases[] = {
      {"dcba, width 8", TemplateWithSequence("dcba"), 8, 40, false},
      {"dcba, width 128", TemplateWithSequence("dcba"), 128, 40, false},
      {"dcba, width 512", TemplateWithSequence("dcba"), 512, 40, false},
      {"diagonals, width 1024", Diagonals(16), 1024, 4, true},
  };
  for (const Case& c : cases) {
    CountingRunner runner(15);
    const testing::TestClock clock;
    const Deadline deadline(clock, std::nullopt);
    BeamLayer layer(runner, deadline);
    layer.Start(Pack(c.start));
    for (std::size_t depth = 0; depth < c.layers; ++depth) {
      if (layer.Run(c.width, {}, depth > 0, depth).best_score == 0) break;
    }
    if (c.shared) {
      EXPECT_GT(runner.most_tasks(), 1) << c.name;
    } else {
      EXPECT_EQ(runner.most_tasks(), 1) << c.name;
    }
  }
}

// The score's terms add up exactly before the sum is rounded down to whole levels: today's
// near pairs (quarters rounded up off the regions) and the board terms in hundredths, of either
// sign. Scores are given above kNearPairsBase.
TEST(BeamScore, AddsTheBoardTermsAtTheirWeightsThenRoundsDown) {
  // Regions 4, no near pair; profile: colours 4, empty columns 14, blocks 4, tallest 3,
  // lowest 1.
  const Board four = testing::BottomRows({"ab", "c", "d"});
  // Regions 3 (a, b and the a above the b), a diagonal pair of a's; colours 2, empty 14,
  // blocks 3, tallest 2, lowest 1.
  const Board diagonal = testing::BottomRows({"ab", "?a"});
  const auto ranking = [](int gapped, int diagonal_quarters, int c, int e, int h, int s, int l) {
    BeamRanking r = RegionsAlone(0);
    r.gapped_quarters = gapped;
    r.diagonal_quarters = diagonal_quarters;
    r.colour_hundredths = c;
    r.empty_column_hundredths = e;
    r.height_hundredths = h;
    r.spread_hundredths = s;
    r.lowest_hundredths = l;
    return r;
  };
  const struct {
    const char* what;
    Board board;
    BeamRanking ranking;
    int above_base;
  } cases[] = {
      {"colours alone: 4 x 0.21", four, ranking(0, 0, 21, 0, 0, 0, 0), 4 + 0},
      {"colours to a whole region: 4 x 0.25", four, ranking(0, 0, 25, 0, 0, 0, 0), 4 + 1},
      {"empty columns: 14 x -0.01 rounds down", four, ranking(0, 0, 0, -1, 0, 0, 0), 4 - 1},
      {"empty columns at their bound: 14 x -2", four,
       ranking(0, 0, 0, -kMaxEmptyColumnHundredths, 0, 0, 0), 4 - 28},
      {"empty columns at their bound and the profile: 14 x -2 + 4 x 0.50", four,
       ranking(0, 0, kMaxTermHundredths, -kMaxEmptyColumnHundredths, 0, 0, 0), 4 - 28 + 2},
      {"mean height: 4/16 x 0.50 is an eighth", four, ranking(0, 0, 0, 0, 50, 0, 0), 4 + 0},
      {"mean height: 4/16 x -0.04 is a hundredth off", four, ranking(0, 0, 0, 0, -4, 0, 0), 4 - 1},
      {"spread: 2 x 0.50", four, ranking(0, 0, 0, 0, 0, 50, 0), 4 + 1},
      {"lowest: 1 x -0.50", four, ranking(0, 0, 0, 0, 0, 0, -50), 4 - 1},
      {"the prototype's five: 0.84 - 2.38 - 0.0375 - 0.24 - 0.10", four,
       ranking(0, 0, 21, -17, -15, -12, -10), 4 - 2},
      {"a diagonal pair: three quarters off", diagonal, ranking(1, 3, 0, 0, 0, 0, 0), 3 - 1},
      {"a diagonal pair less 2 x 0.38: a hundredth over", diagonal, ranking(1, 3, 38, 0, 0, 0, 0),
       3 + 0},
      {"a diagonal pair less 2 x 0.37: a hundredth under", diagonal, ranking(1, 3, 37, 0, 0, 0, 0),
       3 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreOf(Pack(c.board), c.ranking), kNearPairsBase + c.above_base) << c.what;
  }
  // With every term at 0, the score is the near pairs' as it always was: the quarters rounded
  // up and taken off the regions.
  std::mt19937 rng(23);
  for (int i = 0; i < 40; ++i) {
    Board board = testing::EmptyBoard();
    for (int col = 0; col < kBoardSize; ++col) {
      const int height = std::uniform_int_distribution<int>(0, kBoardSize)(rng);
      for (int row = kBoardSize - height; row < kBoardSize; ++row)
        board.at(col, row) = "abcd"[std::uniform_int_distribution<int>(0, 3)(rng)];
    }
    const PackedBoard packed = Pack(board);
    for (const auto& [g, d] : {std::pair{1, 3}, std::pair{3, 3}, std::pair{2, 1}}) {
      const BeamRanking r = ranking(g, d, 0, 0, 0, 0, 0);
      const PackedBoard::RegionsAndNear n = packed.CountRegionsAndNearPairs();
      const int expected = n.regions == 0 ? 0
                                          : kNearPairsBase + n.regions -
                                                (g * n.near.gapped + d * n.near.diagonal + 3) / 4;
      EXPECT_EQ(ScoreOf(packed, r), expected) << g << " " << d;
    }
  }
}

// The empty columns are the one board term of the default ranking: no click fills a column,
// so the term never prices a child above its parent, a clear least of all.
TEST(BeamScore, NoClickFillsAnEmptyColumn) {
  EXPECT_LT(BeamRanking{}.empty_column_hundredths, 0);
  std::mt19937 rng(29);
  const FastEngine engine;
  for (int game = 0; game < 20; ++game) {
    std::string seq;
    for (int k = 0; k < 4; ++k)
      seq.push_back("abcd"[std::uniform_int_distribution<int>(0, 3)(rng)]);
    PackedBoard board = Pack(TemplateWithSequence(seq));
    engine.SimulateMove(board, 0, kBoardSize - 1);  // settled from here on
    while (board.CountBlocks() > 0) {
      std::vector<PackedBoard> children;
      ForEachDistinctClick(board, [&](int col, int row) {
        PackedBoard child = board;
        engine.SimulateMove(child, col, row);
        EXPECT_GE(child.EmptyColumns(), board.EmptyColumns());
        children.push_back(child);
      });
      board = children[std::uniform_int_distribution<std::size_t>(0, children.size() - 1)(rng)];
    }
  }
}

// Positions where a click clears a region, yet the near pairs alone score the child worse
// than its parent: the clear takes away more pairs than regions. Held, the clearing child
// scores the parent's score, in the layer and in the greedy finish's ChildScore alike; a
// child that clears nothing keeps its own score.
TEST(BeamLayer, AClearNeverRanksBelowItsParentWhenHeld) {
  const struct {
    const char* what;
    Board parent;
    int col, row;  // the clearing click
  } cases[] = {
      {"a b on a row of c", testing::BottomRows({"ccc", "bbb", "?cc", "?c"}), 1, 14},
      {"the other b", testing::BottomRows({"ccc", "bbb", "?cc", "?c"}), 2, 14},
      {"a b under a column of a", testing::BottomRows({"aa", "ba", "ab", "aa"}), 0, 14},
  };
  BeamRanking free_ranking;  // the near pairs alone, nothing held
  free_ranking.empty_column_hundredths = 0;
  free_ranking.clear_holds_parent = false;
  BeamRanking held = free_ranking;
  held.clear_holds_parent = true;
  for (const auto& c : cases) {
    const PackedBoard parent = Pack(c.parent);
    PackedBoard child = parent;
    FastEngine().SimulateMove(child, c.col, c.row);
    ASSERT_LT(child.CountBlocks() + 1, parent.CountBlocks()) << c.what << ": no clear";
    const int parent_score = ScoreOf(parent, free_ranking);
    ASSERT_GT(ScoreOf(child, free_ranking), parent_score) << c.what << ": not ranked below";
    EXPECT_EQ(ChildScore(parent, parent_score, child, held), parent_score) << c.what;
    EXPECT_EQ(ChildScore(parent, parent_score, child, free_ranking), ScoreOf(child, free_ranking))
        << c.what;
    for (const BeamRanking& r : {free_ranking, held}) {
      ScriptedRunner runner(2, kSchedules[0]);
      const testing::TestClock clock;
      const Deadline deadline(clock, std::nullopt);
      BeamLayer layer(runner, deadline);
      layer.Start(parent);
      layer.Run(kCellCount, r, true, 0);
      bool seen = false;
      for (std::size_t i = 0; i < layer.boards().size(); ++i) {
        const PackedBoard& kept = layer.boards()[i];
        const int own = ScoreOf(kept, r);
        if (kept == child) {
          seen = true;
          EXPECT_EQ(layer.scores()[i], r.clear_holds_parent ? parent_score : own) << c.what;
        } else if (kept.CountBlocks() + 1 == parent.CountBlocks()) {
          EXPECT_EQ(layer.scores()[i], own) << c.what << ": a child that clears nothing";
        }
      }
      EXPECT_TRUE(seen) << c.what;
    }
  }
}

}  // namespace
}  // namespace plovix::beam
