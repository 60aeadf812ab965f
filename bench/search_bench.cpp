// SPDX-License-Identifier: GPL-3.0-or-later
// Whole suggestions and whole automatic solves: the literal sequential search, the fast engine
// on the calling thread ("fast_1") and the fast engine on a pool of one thread per hardware
// thread ("fast_all"), on the same boards in the same run. Every benchmark reports the nodes
// its search visits (simulated moves, counted once beforehand by a counting engine) and the
// nodes per second; the summary in main gives the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/positions.h"
#include "core/fast_engine.h"
#include "core/move_engine.h"
#include "game/headless_game.h"
#include "game/solve.h"
#include "search/suggest.h"
#include "search/thread_pool.h"

namespace plovix::bench {
namespace {

ThreadPool& AllCores() {
  static ThreadPool pool(ThreadPool::DefaultParticipants());
  return pool;
}

// The default line triggers, every depth trigger 256: depth 5 on any board.
SearchLimits DeepLimits() {
  SearchLimits limits = DefaultSearchLimits();
  for (int k = 1; k <= kDepthLevels; ++k) limits.set_depth_trigger(k, 256);
  return limits;
}

// The first board of the seeded random games that holds exactly `blocks` blocks; the full
// start board of "dcba" for 0. Called only once benchmarks run: the start layout is another
// file's global, not yet built while benchmarks register.
Board BoardWithBlocks(int blocks) {
  if (blocks == 0) return TemplateWithSequence("dcba");
  static const std::vector<Position> positions = RandomPlayPositions(20240601, 24);
  for (const Position& p : positions) {
    if (CountBlocks(p.board) == blocks) return p.board;
  }
  throw std::runtime_error("no position with " + std::to_string(blocks) + " blocks");
}

// A move engine that counts the moves it plays: the node count of a search.
struct CountingEngine {
  using State = PackedBoard;
  FastEngine engine;
  std::int64_t moves = 0;
  State Load(const Board& board) const { return engine.Load(board); }
  Board Store(const State& state) const { return engine.Store(state); }
  bool IsBlock(const State& state, int col, int row) const {
    return engine.IsBlock(state, col, row);
  }
  void SimulateMove(State& state, int col, int row) {
    ++moves;
    engine.SimulateMove(state, col, row);
  }
  int CountBlocks(const State& state) const { return engine.CountBlocks(state); }
};

struct NullHandoff : SuggestionHandoff {
  void DepthAndLinesKnown(std::int32_t, std::int32_t) override {}
  void ResultReady(const SuggestionResult&) override {}
};

std::int64_t SuggestionNodes(const Board& board, const SearchLimits& limits) {
  CountingEngine counter;
  NullHandoff handoff;
  SuggestWith(counter, board, limits, handoff);
  return counter.moves;
}

// The solve loop of the headless game with a counting engine: the nodes of a whole solve.
class CountingGame final : public LiveGame, public SuggestionHandoff {
 public:
  CountingGame(const Board& start, const SearchLimits& limits) : board_(start), limits_(limits) {}
  std::int32_t CountLiveBlocks() override { return CountBlocks(board_); }
  void RunSuggestionAndWait() override { SuggestWith(counter, board_, limits_, *this); }
  PlanStep StoredFirstStep() override { return plan_[0]; }
  bool LiveCellHoldsBlock(std::int32_t col, std::int32_t row) override {
    return board_.at(col, row) != kEmpty;
  }
  void PlayMove(std::int32_t col, std::int32_t row) override {
    board_.at(col, row) = kEmpty;
    live_.PlayCascade(board_);
  }
  void RedrawAndRepaint() override {}
  void DisableButtons() override {}
  void DepthAndLinesKnown(std::int32_t, std::int32_t) override {}
  void ResultReady(const SuggestionResult& result) override { plan_ = result.plan; }
  CountingEngine counter;

 private:
  Board board_;
  const SearchLimits& limits_;
  Resolution live_;
  Plan plan_ = EmptyPlan();
};

void ReportNodes(benchmark::State& state, std::int64_t nodes) {
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nodes_per_s"] =
      benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

enum class Variant { kLiteral, kFastOne, kFastAll };

void Suggestion(benchmark::State& state, int blocks, bool deep, Variant variant) {
  const Board board = BoardWithBlocks(blocks);
  const SearchLimits limits = deep ? DeepLimits() : DefaultSearchLimits();
  const std::int64_t nodes = SuggestionNodes(board, limits);
  NullHandoff handoff;
  for (auto _ : state) {
    SuggestionResult result{};
    if (variant == Variant::kLiteral) {
      Resolution resolution;
      LiteralEngine literal(resolution);
      result = SuggestWith(literal, board, limits, handoff);
    } else {
      ThreadPool* pool = variant == Variant::kFastAll ? &AllCores() : nullptr;
      result =
          RunSuggestion({.snapshot = board, .limits = limits, .handoff = handoff, .scan = {pool}});
    }
    benchmark::DoNotOptimize(result);
  }
  ReportNodes(state, nodes);
  state.counters["threads"] =
      variant == Variant::kFastAll ? static_cast<double>(AllCores().participants()) : 1.0;
}

// The literal solve: the headless game with its suggestions on the literal rules.
class LiteralGame final : public LiveGame, public SuggestionHandoff {
 public:
  LiteralGame(const Board& start, const SearchLimits& limits) : game_(start, limits) {}
  std::int32_t CountLiveBlocks() override { return game_.CountLiveBlocks(); }
  void RunSuggestionAndWait() override {
    Resolution resolution;
    LiteralEngine literal(resolution);
    SuggestWith(literal, game_.board(), limits_, *this);
  }
  PlanStep StoredFirstStep() override { return plan_[0]; }
  bool LiveCellHoldsBlock(std::int32_t col, std::int32_t row) override {
    return game_.LiveCellHoldsBlock(col, row);
  }
  void PlayMove(std::int32_t col, std::int32_t row) override { game_.PlayMove(col, row); }
  void RedrawAndRepaint() override {}
  void DisableButtons() override {}
  void DepthAndLinesKnown(std::int32_t, std::int32_t) override {}
  void ResultReady(const SuggestionResult& result) override { plan_ = result.plan; }
  std::int32_t hits() const { return game_.TotalHits; }

 private:
  SearchLimits limits_ = DefaultSearchLimits();
  HeadlessGame game_;
  Plan plan_ = EmptyPlan();
};

void SolveDcba(benchmark::State& state, Variant variant) {
  const Board start = TemplateWithSequence("dcba");
  const SearchLimits limits = DefaultSearchLimits();
  CountingGame counting(start, limits);
  RunSolve(counting);
  std::int32_t hits = 0;
  for (auto _ : state) {
    if (variant == Variant::kLiteral) {
      LiteralGame game(start, limits);
      RunSolve(game);
      hits = game.hits();
    } else {
      HeadlessGame game(start, limits, variant == Variant::kFastAll ? &AllCores() : nullptr);
      RunSolve(game);
      hits = game.TotalHits;
    }
  }
  ReportNodes(state, counting.counter.moves);
  state.counters["hits"] = hits;
}

// Scans just below and above the split threshold, inline and forced onto the pool: where
// splitting starts to pay. Named by the scan's work estimate.
void Crossover(benchmark::State& state, int blocks, bool split) {
  const Board board = BoardWithBlocks(blocks);
  const SearchLimits limits = DefaultSearchLimits();
  NullHandoff handoff;
  const ScanOptions options{split ? &AllCores() : nullptr, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        RunSuggestion({.snapshot = board, .limits = limits, .handoff = handoff, .scan = options}));
  }
  const std::int32_t candidates =
      static_cast<std::int32_t>(ScanCandidates(board, LinesFor(limits, blocks)).size());
  state.counters["estimate"] =
      static_cast<double>(EstimateScanWork(candidates, DepthFor(limits, blocks)));
  ReportNodes(state, SuggestionNodes(board, limits));
}

// The literal variants are slow (a literal solve of dcba takes tens of seconds): they run
// once per run, whatever --benchmark_repetitions says.
const bool kRegistered = [] {
  struct Named {
    const char* name;
    int blocks;
  };
  const Named boards[] = {
      {"Suggest15", 15}, {"Suggest20", 20}, {"Suggest25", 25}, {"SuggestFull", 0}};
  for (const Named& b : boards) {
    const std::string name = b.name;
    benchmark::RegisterBenchmark((name + "/literal").c_str(), Suggestion, b.blocks, false,
                                 Variant::kLiteral)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    benchmark::RegisterBenchmark((name + "/fast_1").c_str(), Suggestion, b.blocks, false,
                                 Variant::kFastOne)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/fast_all").c_str(), Suggestion, b.blocks, false,
                                 Variant::kFastAll)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("SolveDcba/literal", SolveDcba, Variant::kLiteral)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(1);
  benchmark::RegisterBenchmark("SolveDcba/fast_1", SolveDcba, Variant::kFastOne)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SolveDcba/fast_all", SolveDcba, Variant::kFastAll)
      ->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark("DeepSuggestFull/fast_1", Suggestion, 0, true, Variant::kFastOne)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("DeepSuggestFull/fast_all", Suggestion, 0, true, Variant::kFastAll)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);

  for (int blocks : {60, 40, 26}) {
    const std::string name = "Crossover" + std::to_string(blocks);
    benchmark::RegisterBenchmark((name + "/inline").c_str(), Crossover, blocks, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/split").c_str(), Crossover, blocks, true)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace plovix::bench
