// SPDX-License-Identifier: GPL-3.0-or-later
// The speed of NRPA's playouts on one thread: a level-1 run of fixed work from a full start
// board and from the position ten clicks into a random game, per code. The figures to compare
// run to run are moves/s (simulated moves, the unit of the repair's budget) and playouts/s.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/board.h"
#include "core/fast_engine.h"
#include "search/nrpa.h"

namespace plovix::bench {
namespace {

constexpr std::uint64_t kWork = 2'000'000;

// `clicks` moves into a fixed playout of "baab", so that the board is a mid-game one.
PackedBoard Root(const FastEngine& engine, int clicks) {
  PackedBoard board = Pack(TemplateWithSequence("baab"));
  if (clicks == 0) return board;
  NrpaOptions options;
  options.level = 1;
  options.iterations = 1;
  const NrpaRun run = RunNrpa(engine, board, {}, options);
  for (int i = 0; i < clicks && i < static_cast<int>(run.line.size()); ++i)
    engine.SimulateMove(board, run.line[static_cast<std::size_t>(i)] % kBoardSize,
                        run.line[static_cast<std::size_t>(i)] / kBoardSize);
  return board;
}

void Playouts(benchmark::State& state, NrpaCode code, int clicks) {
  const FastEngine engine;
  const PackedBoard root = Root(engine, clicks);
  NrpaOptions options;
  options.level = 1;
  options.iterations = 1 << 30;  // the work ends the run
  options.code = code;
  options.work = kWork;
  std::uint64_t work = 0;
  std::size_t length = 0;
  for (auto _ : state) {
    const NrpaRun run = RunNrpa(engine, root, {}, options);
    work = run.work;
    length = run.line.size();
    benchmark::DoNotOptimize(run.line.data());
  }
  state.counters["moves/s"] =
      benchmark::Counter(static_cast<double>(work), benchmark::Counter::kIsIterationInvariantRate);
  // A level-1 run adapts once per playout, which replays the best line: about twice its moves.
  state.counters["playouts/s"] = benchmark::Counter(
      static_cast<double>(work) / (2.0 * static_cast<double>(std::max<std::size_t>(length, 1))),
      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["best"] = static_cast<double>(length);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("NrpaPlayout/cell_below/full", Playouts, NrpaCode::kCellBelow, 0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("NrpaPlayout/cell/full", Playouts, NrpaCode::kCell, 0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("NrpaPlayout/cell_below/mid", Playouts, NrpaCode::kCellBelow, 10)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace plovix::bench
