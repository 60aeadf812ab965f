// The benchmark runner: Google Benchmark's usual output, then one summary line per variant
// giving its time per iteration against the literal variant of its topic, measured in the
// same run. A benchmark named "Topic/variant" is compared with "Topic/literal".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Console output as usual, plus the real time per iteration of every run, by name.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double ns =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      if (run.run_type == Run::RT_Iteration) {
        repetitions_[run.run_name.str()].push_back(ns);
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.str()] = ns;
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
    std::printf("  %-28s %10.1f ns   literal %10.1f ns   %7.1fx faster\n", name.c_str(), time,
                literal->second, literal->second / time);
  }
  return 0;
}
