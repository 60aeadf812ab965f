// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "search/thread_pool.h"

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

// The number of look-ahead nodes a scan of `candidates` candidates at depth limit `depth` may
// visit at most, when every move removes one block: candidates x (candidates - 1) x ... over
// max(depth, 1) levels, saturating. What the split of a scan over threads is judged by.
std::int64_t EstimateScanWork(std::int32_t candidates, std::int32_t depth);

// Scans whose estimate is below this run on the calling thread even when a pool is given:
// handing them to the pool costs more than they take. The pool's threads stay awake between
// the suggestions of a solve, so a job costs a few microseconds to start; a node costs about
// 20 ns. Measured with bench/search_bench.cpp (the Crossover and SolveDcba benchmarks).
inline constexpr std::int64_t kMinParallelScanWork = 1000;

// From this depth limit on, a split scan hands out each candidate's children, not whole
// candidates: the deep scans of a solve have 10 to 20 candidates of very uneven size, too few
// to keep a pool busy. Measured with bench/search_bench.cpp.
inline constexpr std::int32_t kFineSplitDepth = 4;

// How the candidate scan may be spread: `pool` null, or a pool of one participant, keeps it on
// the calling thread; smaller scans than `min_parallel_work` stay there too. A split scan with
// a depth limit of `fine_split_depth` or more (and at least 2) spreads the candidates'
// children, one task per child; either way the result is the sequential one.
struct ScanOptions {
  ThreadPool* pool = nullptr;
  std::int64_t min_parallel_work = kMinParallelScanWork;
  std::int32_t fine_split_depth = kFineSplitDepth;
};

// Everything one suggestion runs on, as one value: the window's worker builds it once at its
// creation, the command line and the tests where they call RunSuggestion. The snapshot is a
// copy; the others are borrowed and must outlive the suggestion.
struct SuggestionRequest {
  // The board searched: a copy, so the live board may change while the search runs.
  Board snapshot;
  // The thresholds, read live at every node (another thread may change them meanwhile).
  const SearchLimits& limits;
  // The front end: told the depth and lines before the scan, and the result at its end.
  SuggestionHandoff& handoff;
  // The debug switch and the displays of the simulated moves; either null: debug mode off.
  const DebugSwitch* debug = nullptr;
  DebugObserver* observer = nullptr;
  // Once it reads true the search is abandoned; null: never.
  const std::atomic<bool>* stop = nullptr;
  // Whether and how the candidate scan is spread over a pool; by default on the calling
  // thread. `scan.min_parallel_work` 0 spreads every scan of two or more candidates (the
  // tests use it on small boards).
  ScanOptions scan = {};
};

// A whole suggestion on `request.snapshot` with the engine that the debug mode calls for, for
// the window, the command line and the tests alike. Runs on any thread (the suggestion's
// worker); reads the thresholds live, at every node.
//
// Debug mode on when it starts (the switch on and an observer attached): the literal rules,
// every candidate in scan order on the calling thread, with all the simulated moves' displays
// sent to the observer, which must not return before each is shown (the window blocks the
// worker there); the switch is read at every step, so turning it off mid-search stops them.
//
// Otherwise the bit-parallel engine (the literal rules, without displays, on a board that the
// packed form cannot hold), and the candidates are evaluated on `request.scan.pool` when one
// is given and the scan is worth splitting (ScanOptions), else on the calling thread. Each
// candidate starts from an empty plan of its own and the outcomes are merged in scan order
// afterwards, so the result is exactly the sequential one, whatever the pool's size. Debug
// mode switched on during such a scan: a candidate that has not started when the switch is
// seen is left pending (every candidate, or every child of a candidate in a finely split scan,
// checks it as it starts); once the others have ended, the pending ones are evaluated whole,
// in scan order, on the literal rules with their displays, on the calling thread. Candidates
// already running finish without displays (a finely split candidate only if all its children
// had started). The result is the same.
//
// The stop flag abandons the search promptly on every path: no result is reported and the
// returned one is meaningless. The pool must not be running a job for this same thread (its
// tasks never start a suggestion). Allocates per suggestion, never per node.
SuggestionResult RunSuggestion(const SuggestionRequest& request);

}  // namespace plovix
