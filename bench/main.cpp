// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark runner: Google Benchmark's usual output, then one summary line per variant
// giving its time per iteration against the literal variant of its topic, measured in the
// same run. A benchmark named "Topic/variant" is compared with "Topic/literal"; "Topic/fast_all"
// (all cores) also with "Topic/fast_1" (one thread), and "Topic/split" with "Topic/inline".
// With repetitions, the summary gives the median and the range.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Console output as usual, plus the real time per iteration of every run, by name (without
// the suffixes of run options such as /min_time, so that "Topic/variant" finds its pair).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double ns =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      if (run.run_type == Run::RT_Iteration) {
        repetitions_[run.run_name.function_name].push_back(ns);
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Nanoseconds per iteration: the median over repetitions, from the reported median when
  // only aggregates are reported.
  std::map<std::string, double> Nanoseconds() const {
    std::map<std::string, double> ns = medians_;
    for (auto [name, times] : repetitions_) {
      std::sort(times.begin(), times.end());
      ns.emplace(name, times[times.size() / 2]);
    }
    return ns;
  }

  // The fastest and slowest repetition, when there were several.
  std::string Range(const std::string& name) const {
    const auto found = repetitions_.find(name);
    if (found == repetitions_.end() || found->second.size() < 2) return "";
    const auto [low, high] = std::minmax_element(found->second.begin(), found->second.end());
    char text[64];
    std::snprintf(text, sizeof text, " (%zu runs, %.4g .. %.4g ns)", found->second.size(), *low,
                  *high);
    return text;
  }

 private:
  std::map<std::string, std::vector<double>> repetitions_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::map<std::string, double> ns = reporter.Nanoseconds();
  bool header = false;
  for (const auto& [name, time] : ns) {
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos || name.substr(slash + 1) == "literal") continue;
    const auto literal = ns.find(name.substr(0, slash) + "/literal");
    if (literal == ns.end()) continue;
    if (!header) {
      std::printf("\nAgainst the literal rules, same positions, same run:\n");
      header = true;
    }
    std::printf("  %-28s %12.1f ns   literal %14.1f ns   %8.1fx faster\n", name.c_str(), time,
                literal->second, literal->second / time);
  }
  // Same topic, another baseline: all cores against one thread, a split scan against inline.
  const std::pair<const char*, const char*> pairs[] = {{"fast_all", "fast_1"}, {"split", "inline"}};
  for (const auto& [variant, baseline] : pairs) {
    bool pair_header = false;
    for (const auto& [name, time] : ns) {
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos || name.substr(slash + 1) != variant) continue;
      const std::string base = name.substr(0, slash + 1) + baseline;
      const auto other = ns.find(base);
      if (other == ns.end()) continue;
      if (!pair_header) {
        std::printf("\n%s against %s, same run:\n", variant, baseline);
        pair_header = true;
      }
      std::printf("  %-28s %12.1f ns%s\n  %-28s %12.1f ns%s   %8.2fx faster\n", name.c_str(), time,
                  reporter.Range(name).c_str(), base.c_str(), other->second,
                  reporter.Range(base).c_str(), other->second / time);
    }
  }
  return 0;
}
