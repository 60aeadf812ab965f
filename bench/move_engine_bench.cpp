// SPDX-License-Identifier: GPL-3.0-or-later
// Nanoseconds per simulated move: the literal rules and the bit-parallel engine on each of its
// engine paths, on the same positions. Each iteration copies the position in the engine's own
// form and plays its move, as a node of the look-ahead does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/positions.h"
#include "core/fast_engine.h"
#include "core/move_engine.h"

namespace plovix::bench {
namespace {

const std::vector<Position>& Positions() {
  static const std::vector<Position> positions = RandomPlayPositions(20240601, 24);
  return positions;
}

template <class Engine>
void RunMoves(benchmark::State& state, Engine& engine) {
  const std::vector<Position>& positions = Positions();
  std::vector<typename Engine::State> loaded;
  loaded.reserve(positions.size());
  for (const Position& p : positions) loaded.push_back(engine.Load(p.board));
  std::size_t i = 0;
  for (auto _ : state) {
    typename Engine::State board = loaded[i];
    engine.SimulateMove(board, positions[i].col, positions[i].row);
    benchmark::DoNotOptimize(board);
    if (++i == loaded.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["positions"] = static_cast<double>(positions.size());
}

void Literal(benchmark::State& state) {
  Resolution resolution;
  LiteralEngine engine(resolution);
  RunMoves(state, engine);
}

void Fast(benchmark::State& state, EnginePath path) {
  if (!EnginePathSupported(path)) {
    state.SkipWithError("this processor cannot run this engine path");
    return;
  }
  FastEngine engine(path);
  state.SetLabel(std::string(EnginePathName(engine.path())));
  RunMoves(state, engine);
}

// The summary in main compares every "SimulateMove/..." with "SimulateMove/literal".
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("SimulateMove/literal", Literal);
  benchmark::RegisterBenchmark("SimulateMove/fast", Fast, EnginePath::kAuto);
  benchmark::RegisterBenchmark("SimulateMove/fast_plain", Fast, EnginePath::kPlain);
  benchmark::RegisterBenchmark("SimulateMove/fast_bmi2", Fast, EnginePath::kBmi2);
  benchmark::RegisterBenchmark("SimulateMove/fast_avx2", Fast, EnginePath::kAvx2);
  benchmark::RegisterBenchmark("SimulateMove/fast_avx2_bmi2", Fast, EnginePath::kAvx2Bmi2);
  benchmark::RegisterBenchmark("SimulateMove/fast_avx512", Fast, EnginePath::kAvx512);
  return true;
}();

}  // namespace
}  // namespace plovix::bench
