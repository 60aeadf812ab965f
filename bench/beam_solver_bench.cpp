// SPDX-License-Identifier: GPL-3.0-or-later
// Hits and wall time of the beam solver on a fixed set of start sequences, at a small width
// and at the default widths, on every hardware thread. The figures to compare run to run are
// the counters: hits (mean over the set), worst, and the moves simulated per second. The full
// sweep over all 91 accepted sequences is scripts/beam-sweep, not run here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/board.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"

namespace plovix::bench {
namespace {

// Spread over the list of accepted sequences, first to last.
constexpr std::array<const char*, 4> kSequences = {"baab", "bcdb", "cbda", "dcba"};

// `width` 0 stands for the default widths; any other is used by the first beam and the
// restarts alike.
void SolveSet(benchmark::State& state, int width) {
  ThreadPool pool(ThreadPool::DefaultParticipants());
  BeamOptions options;
  if (width > 0) options.width = options.restart_width = width;
  double hits = 0, worst = 0, simulated = 0;
  for (auto _ : state) {
    hits = worst = simulated = 0;
    for (const char* sequence : kSequences) {
      const BeamResult result = SolveByBeam(TemplateWithSequence(sequence), options, pool);
      if (result.blocks_left != 0) state.SkipWithError("a sequence was not cleared");
      hits += static_cast<double>(result.clicks.size());
      worst = std::max(worst, static_cast<double>(result.clicks.size()));
      simulated += static_cast<double>(result.simulated);
    }
  }
  state.counters["hits"] = hits / static_cast<double>(kSequences.size());
  state.counters["worst"] = worst;
  state.counters["moves/s"] =
      benchmark::Counter(simulated, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = pool.participants();
  state.SetLabel("sequences baab bcdb cbda dcba");
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BeamSolve/width_4096", SolveSet, 4096)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BeamSolve/width_default", SolveSet, 0)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace plovix::bench
