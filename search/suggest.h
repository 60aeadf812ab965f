// One suggestion: the candidate scan over the bottom rows of a board snapshot, headless.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/board.h"
#include "core/debug_observer.h"
#include "core/move_engine.h"
#include "search/limits.h"
#include "search/lookahead.h"

namespace plovix {

// What a suggestion ends with: the depth limit and the rows searched, the fewest blocks left
// by the retained candidate's line (65535 when there was no candidate) and its plan, already
// reordered by PromoteBestStep (all empty when there was no candidate).
struct SuggestionResult {
  std::int32_t depth;
  std::int32_t lines;
  std::int32_t best;
  Plan plan;

  friend bool operator==(const SuggestionResult&, const SuggestionResult&) = default;
};

// How a suggestion reaches its front end. Both calls come from the thread that runs the
// suggestion. The window implements them as hand-offs carried out on its own thread (the end
// step: the fewest blocks shown, the markers, the store into the stored move plan, the
// buttons); the command line and the tests implement them directly.
class SuggestionHandoff {
 public:
  virtual ~SuggestionHandoff() = default;
  // Before the scan begins.
  virtual void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) = 0;
  // Once, after the scan and PromoteBestStep; the suggestion has ended when this returns.
  virtual void ResultReady(const SuggestionResult& result) = 0;
};

struct Candidate {
  std::int32_t col;
  std::int32_t row;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The blocks of `snapshot` in the `lines` bottom rows, in scan order: row 15 first and then
// upward, left to right within a row. None when lines <= 0; never above row 0.
std::vector<Candidate> ScanCandidates(const Board& snapshot, std::int32_t lines);

// One candidate's evaluation: its look-ahead result and the plan it leaves, with step 0's Col
// and Row set to the candidate. Starts from an empty plan of its own and touches nothing else
// but the engine's scratch state, so candidates may be evaluated in any order or at once
// (each with its own engine) and merged afterwards in scan order.
struct CandidateOutcome {
  std::int32_t result;
  Plan plan;
};

template <MoveEngine Engine>
CandidateOutcome EvaluateCandidate(Engine& engine, const SearchLimits& limits,
                                   const typename Engine::State& snapshot, std::int32_t blocks,
                                   std::int32_t depth, Candidate candidate,
                                   const std::atomic<bool>* stop = nullptr) {
  CandidateOutcome outcome{0, EmptyPlan()};
  const SearchContext<Engine> context{&outcome.plan, &limits, &engine, stop};
  outcome.result = Explore(context, blocks, 1, depth, candidate.col, candidate.row, snapshot);
  outcome.plan[0].Col = candidate.col;
  outcome.plan[0].Row = candidate.row;
  return outcome;
}

// The candidate kept so far: its result (65535 before the first) and its plan.
struct KeptCandidate {
  std::int32_t best = kUnsetScore;
  Plan plan = EmptyPlan();
};

// Folds the next candidate, in scan order, into `kept`: a smaller result wins; an equal
// result wins when its step 0 Score is strictly greater than the kept one's (so a candidate
// after which no move was recorded, Score 65535, beats one after which a move was); otherwise
// the earlier candidate stays. Returns true when `outcome` was kept.
bool MergeCandidate(KeptCandidate& kept, const CandidateOutcome& outcome);

// The suggestion's body, with the engine given: counts the blocks of `snapshot`, takes the
// depth limit and rows from the thresholds, reports them, evaluates and merges every
// candidate in scan order, promotes the kept plan's best step and reports the result, which
// it also returns. Once `stop` reads true the scan is abandoned: no result is reported and
// the returned one is meaningless.
template <MoveEngine Engine>
SuggestionResult SuggestWith(Engine& engine, const Board& snapshot, const SearchLimits& limits,
                             SuggestionHandoff& handoff, const std::atomic<bool>* stop = nullptr) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  const typename Engine::State state = engine.Load(snapshot);
  const std::int32_t blocks = engine.CountBlocks(state);
  const std::int32_t depth = DepthFor(limits, blocks);
  const std::int32_t lines = LinesFor(limits, blocks);
  handoff.DepthAndLinesKnown(depth, lines);

  KeptCandidate kept;
  for (const Candidate& candidate : ScanCandidates(snapshot, lines)) {
    if (stopped()) break;
    MergeCandidate(kept, EvaluateCandidate(engine, limits, state, blocks, depth, candidate, stop));
  }
  PromoteBestStep(kept.plan);

  const SuggestionResult result{depth, lines, kept.best, kept.plan};
  if (!stopped()) handoff.ResultReady(result);
  return result;
}

// A whole suggestion on `snapshot` with the engine that the debug mode calls for. `debug` and
// `observer` may be null (debug mode off). In debug mode the simulated moves' displays go to
// `observer`, which must not return before each is shown (the window blocks the worker
// there). Runs on any thread; reads the thresholds and the debug switch live while it runs.
// `stop` (may be null) abandons the search promptly, without a result.
SuggestionResult RunSuggestion(const Board& snapshot, const SearchLimits& limits,
                               SuggestionHandoff& handoff, const DebugSwitch* debug = nullptr,
                               DebugObserver* observer = nullptr,
                               const std::atomic<bool>* stop = nullptr);

}  // namespace plovix
