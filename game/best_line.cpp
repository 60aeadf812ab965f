// SPDX-License-Identifier: GPL-3.0-or-later
// The beam request's options and memory fit, shared by the command line and the window so that
// both search the same widths and report the same line.
#include "game/best_line.h"

#include <algorithm>

#include "search/system_memory.h"
#include "search/thread_pool.h"

namespace plovix {

BeamOptions BestLineOptions(std::optional<int> width, std::optional<double> time_limit_seconds) {
  BeamOptions options;
  // One width given is used by the first beam and the restarts alike.
  if (width) options.width = options.restart_width = *width;
  options.time_limit_seconds = time_limit_seconds;
  options.grow_width = !width;
  // Given widths run to their end: the work budget is the default schedule's.
  if (width) options.work_budget.reset();
  // The default search ends with the repair of its line.
  if (!width) options.repair = DefaultRepair();
  return options;
}

std::uint64_t ThreadReserveBytes() {
  return std::uint64_t{ThreadPool::kWorkerStackBytes} + AllocatorReservePerThread();
}

namespace {

// The least bound once `threads` threads are started: the threads beyond the first reserve
// address space only.
std::optional<MemoryBound> BoundFor(const MemoryReadings& readings, unsigned threads,
                                    std::uint64_t thread_reserve) {
  const std::uint64_t extra = threads - 1;
  const std::uint64_t reserve = thread_reserve != 0 && extra > ~std::uint64_t{0} / thread_reserve
                                    ? ~std::uint64_t{0}
                                    : extra * thread_reserve;
  return LeastMemoryBound(readings, reserve);
}

}  // namespace

BeamFit FitBeam(const BeamFitRequest& request, const MemoryReadings& readings,
                std::uint64_t thread_reserve) {
  const BeamOptions& asked = request.options;
  BeamFit fit;
  for (unsigned threads = std::max(request.threads, 1u);; --threads) {
    fit.threads = threads;
    fit.measured = BoundFor(readings, threads, thread_reserve);
    const std::uint64_t available = fit.measured ? fit.measured->bytes : ~std::uint64_t{0};
    fit.options = request.fixed_width || !fit.measured
                      ? asked
                      : FitBeamWidths(asked, threads, request.blocks, available);
    fit.need_bytes = BeamMemoryBytes(fit.options, threads, request.blocks);
    fit.fits = fit.need_bytes <= available;
    if (fit.fits || request.fixed_threads || threads == 1) break;
  }
  fit.narrowed = fit.options.width != asked.width ||
                 fit.options.restart_width != asked.restart_width ||
                 fit.options.max_width != asked.max_width;
  fit.threads_lowered = fit.threads < request.threads;
  return fit;
}

ThreadFit FitLookaheadThreads(unsigned threads, bool fixed, const MemoryReadings& readings,
                              std::uint64_t thread_reserve) {
  ThreadFit fit;
  for (unsigned t = std::max(threads, 1u);; --t) {
    fit.threads = t;
    fit.measured = BoundFor(readings, t, thread_reserve);
    if (!fit.measured || fixed || t == 1 || fit.measured->bytes / t >= kLookaheadThreadBytes) break;
  }
  fit.lowered = fit.threads < threads;
  return fit;
}

LineCheck ReplayLine(Game& game, std::span<const Click> line) {
  const std::int32_t hits_before = game.TotalHits;
  for (const Click& click : line) game.PlayMove(click.col, click.row);
  LineCheck check;
  check.hits = game.TotalHits - hits_before;
  check.blocks_left = game.BlocksLeft();
  check.exact = static_cast<std::size_t>(check.hits) == line.size();
  return check;
}

std::vector<Board> LinePositions(const Board& start, std::span<const Click> line) {
  std::vector<Board> positions{start};
  positions.reserve(line.size() + 1);
  Game game;
  game.StartFromBoard(start);
  for (const Click& click : line) {
    game.PlayMove(click.col, click.row);
    positions.push_back(game.board());
  }
  return positions;
}

}  // namespace plovix
