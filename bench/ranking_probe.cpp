// SPDX-License-Identifier: GPL-3.0-or-later
// One beam per target at one width with any ranking, for choosing the ranking's weights:
// prints, per start sequence or board file, the hits and the work, then the mean. No work
// budget; restarts only with --restart=W.
//   plovix_ranking_probe [--width=W] [--restart=W] [--gapped=Q] [--diagonal=Q] [--scarce=N]
//                        [--colours=H] [--empty=H] [--height=H] [--spread=H] [--lowest=H]
//                        [--hold=0|1] [--seed=S] [--budget=B] [--threads=T] TARGET...
// The board terms' weights (H) are in hundredths of a region (BeamRanking::colour_hundredths
// and the others); --hold=1 holds a clear to its parent's score (clear_holds_parent).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/probe_args.h"
#include "core/board.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"

using plovix::bench::Flag;
using plovix::bench::LoadTarget;

int main(int argc, char** argv) {
  plovix::BeamOptions options;
  options.work_budget.reset();
  options.restart_along_best = false;
  unsigned threads = plovix::ThreadPool::DefaultParticipants();
  std::vector<std::string> targets;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    if (Flag(arg, "width", v))
      options.width = std::stoi(v);
    else if (Flag(arg, "restart", v)) {
      options.restart_width = std::stoi(v);
      options.restart_along_best = options.restart_width > 0;
      if (!options.restart_along_best) options.restart_width = 1;
    } else if (Flag(arg, "scarce", v))
      options.ranking.scarce_weight = std::stoi(v);
    else if (Flag(arg, "seed", v))
      options.ranking.tie_seed = static_cast<std::uint32_t>(std::stoul(v));
    else if (Flag(arg, "gapped", v))
      options.ranking.gapped_quarters = std::stoi(v);
    else if (Flag(arg, "diagonal", v))
      options.ranking.diagonal_quarters = std::stoi(v);
    else if (Flag(arg, "colours", v))
      options.ranking.colour_hundredths = std::stoi(v);
    else if (Flag(arg, "empty", v))
      options.ranking.empty_column_hundredths = std::stoi(v);
    else if (Flag(arg, "height", v))
      options.ranking.height_hundredths = std::stoi(v);
    else if (Flag(arg, "spread", v))
      options.ranking.spread_hundredths = std::stoi(v);
    else if (Flag(arg, "lowest", v))
      options.ranking.lowest_hundredths = std::stoi(v);
    else if (Flag(arg, "hold", v))
      options.ranking.clear_holds_parent = v != "0";
    else if (Flag(arg, "budget", v))
      options.work_budget = std::stoull(v);
    else if (Flag(arg, "threads", v))
      threads = static_cast<unsigned>(std::stoul(v));
    else
      targets.push_back(arg);
  }
  plovix::ThreadPool pool(threads);
  double sum = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const std::string& t : targets) {
    const plovix::BeamResult r = plovix::SolveByBeam(LoadTarget(t), options, pool);
    sum += static_cast<double>(r.clicks.size());
    std::printf("%s %zu %llu\n", t.c_str(), r.clicks.size(),
                static_cast<unsigned long long>(r.work));
    std::fflush(stdout);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("MEAN %.3f over %zu in %.1f s\n", sum / static_cast<double>(targets.size()),
              targets.size(), s);
}
