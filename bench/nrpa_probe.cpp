// SPDX-License-Identifier: GPL-3.0-or-later
// The repair of the beam's line by NRPA, with every setting on the command line, for choosing
// the default's: prints, per start sequence or board file, the beam's hits, the repaired hits,
// the repair's work and its seconds. The beam's lines may be kept in a folder (--cache=DIR) so
// that a sweep of repair settings runs the beam once per board.
//   plovix_nrpa_probe [--level=L] [--iterations=N] [--work=W] [--runs=R] [--code=cell|below]
//                     [--budget=B] [--min-suffix=S] [--alpha=A] [--threads=T] [--cache=DIR]
//                     TARGET...      (a sequence such as baab, or a board file)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/probe_args.h"
#include "core/board.h"
#include "core/fast_engine.h"
#include "search/beam_solver.h"
#include "search/nrpa.h"
#include "search/thread_pool.h"

namespace {

using plovix::bench::Flag;
using plovix::bench::LoadTarget;

using plovix::Board;

std::string Name(const std::string& target) {
  std::string name = target.substr(target.find_last_of('/') + 1);
  if (name.size() > 4 && name.ends_with(".txt")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  plovix::RepairOptions options;
  options.nrpa.work = 400'000;
  options.work_budget = 200'000'000;
  unsigned threads = plovix::ThreadPool::DefaultParticipants();
  std::string cache;
  bool portfolio = false;
  std::vector<std::string> targets;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    if (Flag(arg, "level", v))
      options.nrpa.level = std::stoi(v);
    else if (Flag(arg, "iterations", v))
      options.nrpa.iterations = std::stoi(v);
    else if (Flag(arg, "work", v))
      options.nrpa.work = std::stoull(v);
    else if (Flag(arg, "runs", v))
      options.runs_per_cut = std::stoi(v);
    else if (Flag(arg, "code", v))
      options.nrpa.code = v == "cell" ? plovix::NrpaCode::kCell : plovix::NrpaCode::kCellBelow;
    else if (Flag(arg, "budget", v))
      options.work_budget = std::stoull(v);
    else if (Flag(arg, "min-suffix", v))
      options.min_suffix = std::stoi(v);
    else if (Flag(arg, "alpha", v))
      options.nrpa.alpha = std::stod(v);
    else if (Flag(arg, "seed", v))
      options.nrpa.seed = std::stoull(v);
    else if (Flag(arg, "idle", v))
      options.idle_rounds = std::stoi(v);
    else if (Flag(arg, "equal", v))
      options.take_equal = v == "1";
    else if (Flag(arg, "mode", v))
      portfolio = v == "portfolio";
    else if (Flag(arg, "threads", v))
      threads = static_cast<unsigned>(std::stoul(v));
    else if (Flag(arg, "cache", v))
      cache = v;
    else
      targets.push_back(arg);
  }
  plovix::ThreadPool pool(threads);
  const plovix::FastEngine engine;
  double sum_beam = 0, sum_repaired = 0, sum_seconds = 0;
  for (const std::string& target : targets) {
    const Board start = LoadTarget(target);
    plovix::NrpaLine line;
    const std::string cached = cache.empty() ? "" : cache + "/" + Name(target) + ".line";
    if (!cached.empty()) {
      std::ifstream in(cached);
      int cell;
      while (in >> cell) line.push_back(static_cast<std::uint8_t>(cell));
    }
    if (line.empty()) {
      plovix::BeamOptions beam;
      const plovix::BeamResult result = plovix::SolveByBeam(start, beam, pool);
      for (const plovix::Click& c : result.clicks)
        line.push_back(static_cast<std::uint8_t>(plovix::CellIndex(c.col, c.row)));
      if (!cached.empty()) {
        std::ofstream out(cached);
        for (std::uint8_t cell : line) out << int{cell} << "\n";
      }
    }
    const auto begin = std::chrono::steady_clock::now();
    // The portfolio's NRPA: runs_per_cut runs of `work` each from the start, unseeded, the
    // shortest of them and the beam's kept; the same hits as running them beside the beam.
    plovix::RepairResult repaired;
    if (portfolio) {
      std::vector<plovix::NrpaRun> runs(static_cast<std::size_t>(options.runs_per_cut));
      pool.ParallelFor(options.runs_per_cut, [&](int r, unsigned) {
        plovix::NrpaOptions nrpa = options.nrpa;
        nrpa.seed = plovix::Mix64(options.nrpa.seed + static_cast<std::uint64_t>(r));
        runs[static_cast<std::size_t>(r)] = plovix::RunNrpa(engine, plovix::Pack(start), {}, nrpa);
      });
      repaired.line = line;
      for (const plovix::NrpaRun& run : runs) {
        repaired.work += run.work;
        if (run.line.size() < repaired.line.size()) repaired.line = run.line;
      }
    } else {
      repaired = plovix::RepairLine(engine, start, line, options, pool);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s %zu %zu %llu %.2f %d\n", Name(target).c_str(), line.size(),
                repaired.line.size(), static_cast<unsigned long long>(repaired.work), seconds,
                repaired.rounds);
    std::fflush(stdout);
    sum_beam += static_cast<double>(line.size());
    sum_repaired += static_cast<double>(repaired.line.size());
    sum_seconds += seconds;
  }
  const double n = static_cast<double>(targets.size());
  std::printf("mean beam %.2f repaired %.2f seconds %.2f\n", sum_beam / n, sum_repaired / n,
              sum_seconds / n);
}
