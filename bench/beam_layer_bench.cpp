// SPDX-License-Identifier: GPL-3.0-or-later
// The beam's layer on its own: one first beam (no restarts) from `dcba` at a fixed width, on
// 1, 4 and every hardware thread. The figures to compare run to run are the counters: the
// heap's peak per kept position (measured by the benchmark binary's own operator new), the
// same for BeamMemoryBytes (the bound the search plans with), and the positions expanded and
// moves simulated per second and per thread. Memory figures are exact; rates are wall-clock
// rates, so read them on an idle machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "core/board.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"
#include "tests/support/test_allocator.h"

namespace plovix::bench {
namespace {

// The board of the memory figures in docs/beam-tuning.md: its layers are wide all the way.
constexpr const char* kSequence = "dcba";

// state.range(0) is the width, state.range(1) the threads (0: every hardware thread).
void BeamLayer(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const unsigned threads = state.range(1) > 0 ? static_cast<unsigned>(state.range(1))
                                              : ThreadPool::DefaultParticipants();
  ThreadPool pool(threads);
  BeamOptions options;
  options.width = options.restart_width = width;
  options.restart_along_best = false;
  const Board start = TemplateWithSequence(kSequence);
  std::size_t peak = 0;
  double seconds = 0, expanded = 0, simulated = 0;
  for (auto _ : state) {
    testing::StartTrackingPeak();
    const auto begin = std::chrono::steady_clock::now();
    const BeamResult result = SolveByBeam(start, options, pool);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    peak = testing::StopTrackingPeak();
    if (result.blocks_left != 0) state.SkipWithError("the board was not cleared");
    expanded = static_cast<double>(result.expanded);
    simulated = static_cast<double>(result.simulated);
  }
  const double per_thread_second = seconds * static_cast<double>(threads);
  state.counters["threads"] = threads;
  state.counters["bytes/pos"] = static_cast<double>(peak) / width;
  state.counters["bound/pos"] =
      static_cast<double>(BeamMemoryBytes(options, threads, CountBlocks(start))) / width;
  state.counters["pos/s/thread"] = expanded / per_thread_second;
  state.counters["moves/s/thread"] = simulated / per_thread_second;
}

const bool kRegistered = [] {
  for (const auto& [width, threads] :
       {std::pair{65536, 1}, std::pair{65536, 4}, std::pair{65536, 0}, std::pair{262144, 0}}) {
    benchmark::RegisterBenchmark("BeamLayer", BeamLayer)
        ->Args({width, threads})
        ->ArgNames({"width", "threads"})
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
}  // namespace plovix::bench
