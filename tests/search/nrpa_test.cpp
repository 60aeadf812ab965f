// SPDX-License-Identifier: GPL-3.0-or-later
// NRPA and the repair of a line by it: every line replays to an empty board on the literal
// rules, a repair finds the shorter line a small board is known to have, and the result is
// the same on any number of threads and any order of its tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/fast_engine.h"
#include "core/rules.h"
#include "search/beam_solver.h"
#include "search/nrpa.h"
#include "search/thread_pool.h"
#include "tests/support/board_builder.h"
#include "tests/support/random_boards.h"
#include "tests/support/test_clock.h"

namespace plovix {
namespace {

// The blocks the literal rules leave after `line`, or -1 when a click meets an empty cell.
int LiteralBlocksLeft(Board board, const NrpaLine& line) {
  Resolution rules;
  for (const std::uint8_t cell : line) {
    if (board[cell] == kEmpty) return -1;
    rules.SimulateMove(board, cell % kBoardSize, cell / kBoardSize);
  }
  return CountBlocks(board);
}

// A clear of `start` drawn by one uniform playout: long, so that a repair has much to find.
NrpaLine RandomClear(const Board& start, std::uint64_t seed) {
  NrpaOptions options;
  options.level = 1;
  options.iterations = 1;
  options.seed = seed;
  return RunNrpa(FastEngine(), Pack(start), {}, options).line;
}

RepairOptions SmallRepair() {
  RepairOptions options;
  options.nrpa.level = 2;
  options.nrpa.iterations = 8;
  options.nrpa.work = 3000;
  options.runs_per_cut = 2;
  options.work_budget = 300'000;
  options.min_suffix = 2;
  return options;
}

// Runs the tasks of each job on the calling thread in an order and on participants the test
// chooses: reversed, or strided, each task on participant index % participants.
class OrderedRunner final : public TaskRunner {
 public:
  OrderedRunner(unsigned participants, bool reverse)
      : participants_(participants), reverse_(reverse) {}
  unsigned participants() const override { return participants_; }
  void ParallelFor(int count, const std::function<void(int, unsigned)>& task) override {
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    if (reverse_) {
      std::reverse(order.begin(), order.end());
    } else {
      std::stable_partition(order.begin(), order.end(), [](int i) { return i % 2 == 1; });
    }
    for (const int i : order) task(i, static_cast<unsigned>(i) % participants_);
  }

 private:
  const unsigned participants_;
  const bool reverse_;
};

struct KnownCase {
  const char* name;
  Board board;
  NrpaLine line;  // a long clear
  std::size_t shortest;
};

// Column 0, bottom up a a b a a: clicking the b lets the two a fall onto the two below, and
// the four go at once. Clicking the bottom block five times is the long way.
std::vector<KnownCase> KnownCases() {
  const std::uint8_t bottom0 = CellIndex(0, 15), bottom2 = CellIndex(2, 15);
  return {
      {"one column", testing::BottomRows({"a", "a", "b", "a", "a"}), NrpaLine(5, bottom0), 1},
      {"two columns", testing::BottomRows({"a?c", "a?c", "b?d", "a?c", "a?c"}),
       [&] {
         NrpaLine line(5, bottom0);
         line.insert(line.end(), 5, bottom2);
         return line;
       }(),
       2},
  };
}

TEST(NrpaRepair, FindsTheKnownShorterLine) {
  ThreadPool pool(3);
  for (const KnownCase& c : KnownCases()) {
    ASSERT_EQ(LiteralBlocksLeft(c.board, c.line), 0) << c.name;
    const RepairResult result = RepairLine(FastEngine(), c.board, c.line, SmallRepair(), pool);
    EXPECT_EQ(result.line.size(), c.shortest) << c.name;
    EXPECT_EQ(LiteralBlocksLeft(c.board, result.line), 0) << c.name;
    EXPECT_GE(result.improvements, 1) << c.name;
  }
}

TEST(NrpaRepair, SameLineOnAnyThreadsAndTaskOrder) {
  const Board start = TemplateWithSequence("baab");
  const NrpaLine line = RandomClear(start, 7);
  const FastEngine engine;
  ThreadPool one(1);
  const RepairResult reference = RepairLine(engine, start, line, SmallRepair(), one);
  ASSERT_LT(reference.line.size(), line.size());
  for (const unsigned threads : {2u, 7u}) {
    ThreadPool pool(threads);
    const RepairResult result = RepairLine(engine, start, line, SmallRepair(), pool);
    EXPECT_EQ(result.line, reference.line) << threads << " threads";
    EXPECT_EQ(result.work, reference.work) << threads << " threads";
  }
  for (const bool reverse : {true, false}) {
    OrderedRunner runner(5, reverse);
    const RepairResult result = RepairLine(engine, start, line, SmallRepair(), runner);
    EXPECT_EQ(result.line, reference.line) << (reverse ? "reversed" : "strided");
    EXPECT_EQ(result.work, reference.work) << (reverse ? "reversed" : "strided");
  }
}

// Settled boards from random play, sparse ones with holes and regions standing (the first
// click settles them), and a full start board.
TEST(NrpaRepair, EveryLineClearsOnTheLiteralRules) {
  std::mt19937 rng(20261222);
  std::vector<std::pair<std::string, Board>> boards = {
      {"start baab", TemplateWithSequence("baab")}};
  for (int i = 0; i < 3; ++i) {
    boards.emplace_back("played " + std::to_string(i), testing::RandomPlayBoard(rng, 80));
    boards.emplace_back("sparse " + std::to_string(i), testing::SparseBoard(rng, 60));
  }
  ThreadPool pool(4);
  const FastEngine engine;
  for (const auto& [name, board] : boards) {
    const NrpaLine line = RandomClear(board, 11);
    ASSERT_EQ(LiteralBlocksLeft(board, line), 0) << name;
    const RepairResult result = RepairLine(engine, board, line, SmallRepair(), pool);
    EXPECT_LE(result.line.size(), line.size()) << name;
    EXPECT_EQ(LiteralBlocksLeft(board, result.line), 0) << name;
  }
}

TEST(NrpaRepair, StoppedRepairKeepsTheLine) {
  const Board start = TemplateWithSequence("cabc");
  const NrpaLine line = RandomClear(start, 3);
  std::atomic<bool> stop{true};
  testing::TestClock clock;
  const Deadline deadline(clock, std::nullopt, &stop);
  ThreadPool pool(2);
  const RepairResult result = RepairLine(FastEngine(), start, line, SmallRepair(), pool, &deadline);
  EXPECT_EQ(result.line, line);
  EXPECT_EQ(result.rounds, 0);
}

// The repair as the beam's last stage: the line replays on the literal rules, is no longer
// than the beam's, and is the same on any number of threads.
TEST(NrpaRepair, BeamStageIsDeterministicAndNeverLonger) {
  const Board start = TemplateWithSequence("daab");
  BeamOptions options;
  options.width = options.restart_width = 16;
  options.work_budget.reset();
  options.repair = SmallRepair();
  std::vector<Click> reference;
  for (const unsigned threads : {1u, 2u, 7u}) {
    ThreadPool pool(threads);
    const BeamResult result = SolveByBeam(start, options, pool);
    NrpaLine line;
    for (const Click& c : result.clicks)
      line.push_back(static_cast<std::uint8_t>(CellIndex(c.col, c.row)));
    EXPECT_EQ(LiteralBlocksLeft(start, line), 0) << threads;
    EXPECT_EQ(result.blocks_left, 0) << threads;
    EXPECT_LE(static_cast<int>(result.clicks.size()), result.hits_before_repair) << threads;
    EXPECT_GT(result.repair_work, 0u) << threads;
    if (threads == 1) reference = result.clicks;
    EXPECT_EQ(result.clicks, reference) << threads << " threads";
  }
}

}  // namespace
}  // namespace plovix
