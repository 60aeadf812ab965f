// The candidate scan's order, its tie rules, the choice of engine and the scan's split over
// the threads of a pool.
#include "search/suggest.h"

#include <functional>

#include "core/fast_engine.h"

namespace plovix {

std::vector<Candidate> ScanCandidates(const Board& snapshot, std::int32_t lines) {
  std::vector<Candidate> candidates;
  const std::int32_t rows = lines < kBoardSize ? lines : kBoardSize;
  for (std::int32_t r = kBoardSize - 1; r >= kBoardSize - rows; --r) {
    for (std::int32_t c = 0; c < kBoardSize; ++c) {
      if (snapshot.at(c, r) != kEmpty) candidates.push_back({c, r});
    }
  }
  return candidates;
}

bool MergeCandidate(KeptCandidate& kept, const CandidateOutcome& outcome) {
  if (outcome.result < kept.best) {
    kept.best = outcome.result;
    kept.plan = outcome.plan;
    return true;
  }
  if (outcome.result == kept.best && outcome.plan[0].Score > kept.plan[0].Score) {
    kept.plan = outcome.plan;
    return true;
  }
  return false;
}

std::int64_t EstimateScanWork(std::int32_t candidates, std::int32_t depth) {
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::int64_t work = 1;
  const std::int32_t levels = depth < 1 ? 1 : depth;
  for (std::int32_t k = 0; k < levels && work < kCap; ++k) {
    const std::int32_t moves = candidates - k;
    work *= moves > 1 ? moves : 1;
  }
  return work < kCap ? work : kCap;
}

namespace {

// The scan without debug displays at its start. `engine_for(p)` is the engine of participant
// p (the calling thread is 0); every engine gives the same boards, so which participant
// evaluates a candidate does not matter.
template <MoveEngine Engine>
SuggestionResult ScanSplit(const std::function<Engine&(unsigned)>& engine_for,
                           const Board& snapshot, const SearchLimits& limits,
                           SuggestionHandoff& handoff, const DebugSwitch* debug,
                           DebugObserver* observer, const std::atomic<bool>* stop,
                           const ScanOptions& options) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  const auto debug_on = [debug, observer] {
    return observer != nullptr && debug != nullptr && debug->on();
  };
  Engine& own = engine_for(0);
  const typename Engine::State state = own.Load(snapshot);
  const std::int32_t blocks = own.CountBlocks(state);
  const std::int32_t depth = DepthFor(limits, blocks);
  const std::int32_t lines = LinesFor(limits, blocks);
  handoff.DepthAndLinesKnown(depth, lines);

  const std::vector<Candidate> candidates = ScanCandidates(snapshot, lines);
  const int count = static_cast<int>(candidates.size());
  std::vector<CandidateOutcome> outcomes(candidates.size());
  // Written only by the task of its own index; read by this thread once the tasks have ended.
  std::vector<char> evaluated(candidates.size(), 0);
  const auto evaluate = [&](int i, unsigned participant) {
    // A candidate that meets the switch on stays pending, for the literal rules below.
    if (stopped() || debug_on()) return;
    const auto k = static_cast<std::size_t>(i);
    outcomes[k] = EvaluateCandidate(engine_for(participant), limits, state, blocks, depth,
                                    candidates[k], stop);
    evaluated[k] = 1;
  };
  ThreadPool* pool = options.pool;
  if (pool != nullptr && pool->participants() > 1 && count > 1 &&
      EstimateScanWork(count, depth) >= options.min_parallel_work) {
    pool->ParallelFor(count, std::function<void(int, unsigned)>(evaluate));
  } else {
    for (int i = 0; i < count; ++i) evaluate(i, 0);
  }

  // The pending candidates, in scan order, with their displays on this thread.
  Resolution resolution(debug, observer);
  LiteralEngine literal(resolution);
  for (std::size_t k = 0; k < candidates.size() && !stopped(); ++k) {
    if (evaluated[k]) continue;
    outcomes[k] = EvaluateCandidate(literal, limits, snapshot, blocks, depth, candidates[k], stop);
  }

  KeptCandidate kept;
  for (const CandidateOutcome& outcome : outcomes) MergeCandidate(kept, outcome);
  PromoteBestStep(kept.plan);

  const SuggestionResult result{depth, lines, kept.best, kept.plan};
  if (!stopped()) handoff.ResultReady(result);
  return result;
}

}  // namespace

SuggestionResult RunSuggestionWith(const Board& snapshot, const SearchLimits& limits,
                                   SuggestionHandoff& handoff, const DebugSwitch* debug,
                                   DebugObserver* observer, const std::atomic<bool>* stop,
                                   const ScanOptions& options) {
  // The one place that picks the engine. Only the literal engine has debug displays, and it
  // consults the switch at every step of every simulated move, so a search that starts in
  // debug mode keeps it, sequentially, to show every step in order.
  if (observer != nullptr && debug != nullptr && debug->on()) {
    Resolution resolution(debug, observer);  // the search's own mark map
    LiteralEngine engine(resolution);
    return SuggestWith(engine, snapshot, limits, handoff, stop);
  }
  if (IsPackable(snapshot)) {
    // Stateless: one engine serves every participant.
    FastEngine fast;
    return ScanSplit<FastEngine>([&fast](unsigned) -> FastEngine& { return fast; }, snapshot,
                                 limits, handoff, debug, observer, stop, options);
  }
  // A board the packed form cannot hold: the literal rules, one mark map per participant.
  const unsigned participants = options.pool != nullptr ? options.pool->participants() : 1;
  std::vector<Resolution> resolutions(participants);
  std::vector<LiteralEngine> engines;
  engines.reserve(participants);
  for (Resolution& resolution : resolutions) engines.emplace_back(resolution);
  return ScanSplit<LiteralEngine>([&engines](unsigned p) -> LiteralEngine& { return engines[p]; },
                                  snapshot, limits, handoff, debug, observer, stop, options);
}

SuggestionResult RunSuggestion(const Board& snapshot, const SearchLimits& limits,
                               SuggestionHandoff& handoff, const DebugSwitch* debug,
                               DebugObserver* observer, const std::atomic<bool>* stop,
                               ThreadPool* pool) {
  return RunSuggestionWith(snapshot, limits, handoff, debug, observer, stop, ScanOptions{pool});
}

}  // namespace plovix
