// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver's public entry points: the options' checks, the memory bound and the
// search itself, which runs the schedule (search/beam_schedule.h) over the layers
// (search/beam_layer.h).
#include "search/beam_solver.h"

#include <algorithm>
#include <cassert>

#include "core/fast_engine.h"
#include "search/beam_layer.h"
#include "search/beam_schedule.h"

namespace plovix {

// Checks, sizes and starts a beam search, in the order a caller needs them: CheckBeamOptions tells
// whether the options are usable, FitBeamWidths shrinks their widths to the memory at hand, and
// SolveByBeam hands them to the schedule. FitBeamWidths and BeamMemoryBytes both take the widest
// beam from LargestBeamWidth, so a change to which beams run must be made there too. The functions
// share no state. The check returns the first problem it meets, so a caller may see another
// message once that one is mended.
std::optional<std::string> CheckBeamOptions(const BeamOptions& options) {
  for (const auto& [width, name] : {std::pair{options.width, "beam width "},
                                    std::pair{options.restart_width, "restart width "}}) {
    if (width < 1 || width > kMaxBeamWidth) {
      return name + std::to_string(width) + " is out of range (1 .. " +
             std::to_string(kMaxBeamWidth) + ")";
    }
  }
  if (options.max_width < 1 || options.max_width > kMaxBeamWidth) {
    return "widest beam " + std::to_string(options.max_width) + " is out of range (1 .. " +
           std::to_string(kMaxBeamWidth) + ")";
  }
  // Equal widths pass. FitBeamWidths relies on this order surviving its halving.
  if (options.width > options.max_width || options.restart_width > options.max_width) {
    return "beam widths " + std::to_string(options.width) + " and " +
           std::to_string(options.restart_width) + " must not exceed the widest beam " +
           std::to_string(options.max_width);
  }
  if (const int weight = options.ranking.scarce_weight; weight < 0 || weight > kMaxScarceWeight) {
    return "scarce weight " + std::to_string(weight) + " is out of range (0 .. " +
           std::to_string(kMaxScarceWeight) + ")";
  }
  // Both weights share one message, which gives the value but not which of the two it was.
  for (const int quarters : {options.ranking.gapped_quarters, options.ranking.diagonal_quarters}) {
    if (quarters < 0 || quarters > kMaxNearQuarters) {
      return "near-pair quarters " + std::to_string(quarters) + " are out of range (0 .. " +
             std::to_string(kMaxNearQuarters) + ")";
    }
  }
  const BeamRanking& r = options.ranking;
  // Unlike the scarce weight, this one may be negative, with the same bound on either side of 0.
  if (const int e = r.empty_column_hundredths;
      e < -kMaxEmptyColumnHundredths || e > kMaxEmptyColumnHundredths) {
    return "empty column weight " + std::to_string(e) + " is out of range (" +
           std::to_string(-kMaxEmptyColumnHundredths) + " .. " +
           std::to_string(kMaxEmptyColumnHundredths) + ")";
  }
  for (const int hundredths :
       {r.colour_hundredths, r.height_hundredths, r.spread_hundredths, r.lowest_hundredths}) {
    if (hundredths < -kMaxTermHundredths || hundredths > kMaxTermHundredths) {
      return "board term weight " + std::to_string(hundredths) + " is out of range (" +
             std::to_string(-kMaxTermHundredths) + " .. " + std::to_string(kMaxTermHundredths) +
             ")";
    }
  }
  if (options.probe_width < 1 || options.probe_width > kMaxBeamWidth) {
    return "probe width " + std::to_string(options.probe_width) + " is out of range (1 .. " +
           std::to_string(kMaxBeamWidth) + ")";
  }
  if (options.work_budget && *options.work_budget == 0) return "work budget must be more than 0";
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with 0 and negative limits.
  if (options.time_limit_seconds && !(*options.time_limit_seconds > 0)) {
    return "time limit must be more than 0 seconds";
  }
  return std::nullopt;
}

// Fields not set here keep the defaults of RepairOptions.
RepairOptions DefaultRepair() {
  RepairOptions repair;
  repair.nrpa.level = kRepairLevel;
  repair.nrpa.iterations = kRepairIterations;
  repair.nrpa.code = NrpaCode::kCell;
  repair.nrpa.work = kRepairRunWork;
  repair.work_budget = kRepairWorkBudget;
  repair.idle_rounds = kRepairIdleRounds;
  repair.take_equal = true;
  return repair;
}

int LargestBeamWidth(const BeamOptions& options) {
  // Growing needs both settings: with grow_width but no time limit, widths 400 and 100 give 400,
  // whatever max_width is.
  if (options.grow_width && options.time_limit_seconds) return options.max_width;
  return std::max(options.width, options.restart_width);
}

std::uint64_t BeamMemoryBytes(const BeamOptions& options, unsigned participants, int root_blocks) {
  // Every buffer keeps the room of the widest beam run, and none grows past it (see
  // ResizeWithin): what the widest beam needs is what the search needs.
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(LargestBeamWidth(options), 1));
  // Every click removes a block, so a beam has at most as many layers as its root has blocks.
  const std::uint64_t layers = static_cast<std::uint64_t>(std::clamp(root_blocks, 1, kCellCount));
  // The schedule and its layer, the shard histograms and the games it keeps, with room to spare.
  constexpr std::uint64_t kFixed = std::uint64_t{1} << 20;
  return beam::LayerMemoryBytes(width, participants, layers) + kFixed;
}

BeamOptions FitBeamWidths(const BeamOptions& options, unsigned participants, int root_blocks,
                          std::uint64_t available_bytes) {
  // Dividing first keeps the product from overflowing for a huge `available_bytes`, at the cost of
  // rounding down: 1050 bytes give 10 * 80 = 800, not 840.
  const std::uint64_t budget = available_bytes / 100 * kBeamMemorySharePercent;
  BeamOptions fitted = options;
  // Width 1 ends the loop even when the bound still exceeds the budget, so a caller that needs a
  // firm limit must compare BeamMemoryBytes of the result itself.
  while (LargestBeamWidth(fitted) > 1 &&
         BeamMemoryBytes(fitted, participants, root_blocks) > budget) {
    // Halving rounds down, which never reverses an order: widths 6 and 3 under a widest of 7
    // become 3 and 1 under 3, which CheckBeamOptions still accepts.
    fitted.width = std::max(fitted.width / 2, 1);
    fitted.restart_width = std::max(fitted.restart_width / 2, 1);
    fitted.max_width = std::max(fitted.max_width / 2, 1);
  }
  return fitted;
}

BeamResult SolveByBeam(const Board& start, const BeamOptions& options, ThreadPool& pool,
                       const std::function<void(const BeamProgress&)>& progress,
                       const SearchClock& clock) {
  // These checks vanish when NDEBUG is defined, so callers cannot count on them to refuse bad
  // input.
  assert(IsPackable(start));
  assert(!CheckBeamOptions(options));
  return beam::RunBeamSchedule(start, options, pool, progress, clock);
}

}  // namespace plovix
