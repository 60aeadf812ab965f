// SPDX-License-Identifier: GPL-3.0-or-later
// The beam request, shared by the command line and the window so that both search the same
// widths and report the same line: its options, its memory fit, its pool, the search and the
// line's one replay.
#include "game/best_line.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "core/fast_engine.h"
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
  // No repair by NRPA: at the default search's work it shortened 1 line of 37 for twice the
  // time (docs/beam-tuning.md, "The repair by NRPA"), so it stays an option of the search.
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

ReplayedLine ReplayOnRules(Game game, std::span<const Click> line) {
  ReplayedLine replayed;
  replayed.positions.reserve(line.size() + 1);
  replayed.positions.push_back(game.board());
  const std::int32_t hits_before = game.TotalHits;
  for (const Click& click : line) {
    game.PlayMove(click.col, click.row);
    replayed.positions.push_back(game.board());
  }
  replayed.check.hits = game.TotalHits - hits_before;
  replayed.check.blocks_left = game.BlocksLeft();
  replayed.check.exact = static_cast<std::size_t>(replayed.check.hits) == line.size();
  replayed.game = std::move(game);
  return replayed;
}

ReplayedLine ReplayOnRules(const Board& start, std::span<const Click> line) {
  Game game;
  game.StartFromBoard(start);
  return ReplayOnRules(std::move(game), line);
}

BestLineSearch::BestLineSearch(const BestLineRequest& request, int fit_blocks) : request_(request) {
  BeamFitRequest fit_request;
  fit_request.options = BestLineOptions(request.width, request.time_limit_seconds);
  fit_request.fixed_width = request.width.has_value();
  fit_request.threads = request.threads > 0 ? request.threads : ThreadPool::DefaultParticipants();
  fit_request.fixed_threads = request.threads > 0;
  fit_request.blocks = std::max(fit_blocks, CountBlocks(request.start));
  // Read before the pool starts, on this thread, whose own stack is mapped by now.
  fit_ = FitBeam(fit_request, request.read_memory ? request.read_memory() : MemoryReadings{},
                 ThreadReserveBytes());
  const auto refuse = [&](BestLineRefusal::Reason reason, std::string message = {}) {
    refusal_ = BestLineRefusal{reason, fit_, fit_request.fixed_width, fit_request.fixed_threads,
                               std::move(message)};
  };
  if (!fit_.fits) {
    refuse(BestLineRefusal::Reason::kMemoryTooSmall);
    return;
  }
  try {
    pool_ = std::make_unique<ThreadPool>(fit_.threads);
  } catch (const std::bad_alloc&) {
    refuse(BestLineRefusal::Reason::kOutOfMemory);
  } catch (const std::system_error& e) {
    // What the system says when it cannot start one more thread (its stack is memory too).
    refuse(BestLineRefusal::Reason::kNoThreads, e.code().message());
  }
}

BestLineSearch::~BestLineSearch() = default;

BestLineOutcome BestLineSearch::Find(const Board& start, const std::atomic<bool>* stop,
                                     const BestLineObserver& observer) {
  BestLineRefusal refusal{BestLineRefusal::Reason::kOutOfMemory,
                          fit_,
                          request_.width.has_value(),
                          request_.threads > 0,
                          {}};
  // The board first: a board the beam cannot read is refused whatever the memory.
  if (!IsPackable(start)) {
    refusal.reason = BestLineRefusal::Reason::kBoardNotPackable;
    return refusal;
  }
  if (refusal_) return *refusal_;
  BeamOptions options = fit_.options;
  options.stop = stop;
  if (observer.fitted) observer.fitted(fit_);
  try {
    BeamResult result =
        SolveByBeam(start, options, *pool_, observer.progress,
                    request_.clock != nullptr ? *request_.clock : SteadySearchClock());
    ReplayedLine replay = ReplayOnRules(start, result.clicks);
    return BestLineFound{std::move(result), std::move(replay), fit_};
  } catch (const std::bad_alloc&) {
    // The search's memory is freed by now (the pool hands a task's failure on to here).
    return refusal;
  } catch (const std::system_error& e) {
    refusal.reason = BestLineRefusal::Reason::kNoThreads;
    refusal.system_message = e.code().message();
    return refusal;
  }
}

BestLineOutcome FindBestLine(const BestLineRequest& request, const std::atomic<bool>* stop,
                             const BestLineObserver& observer) {
  BestLineRefusal refusal{BestLineRefusal::Reason::kBoardNotPackable,
                          {},
                          request.width.has_value(),
                          request.threads > 0,
                          {}};
  // Before any memory is read or any thread started.
  if (!IsPackable(request.start)) return refusal;
  try {
    BestLineSearch search(request);
    return search.Find(request.start, stop, observer);
  } catch (const std::bad_alloc&) {
    // Beyond the search's own (the fit, the copies): what it allocated is freed by now.
    refusal.reason = BestLineRefusal::Reason::kOutOfMemory;
    return refusal;
  }
}

}  // namespace plovix
