// SPDX-License-Identifier: GPL-3.0-or-later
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

// A candidate's own move, played once on the calling thread so that its children can be
// handed out: the board after it, its block count and its children in visiting order.
template <MoveEngine Engine>
struct CandidateRoot {
  typename Engine::State board;
  std::int32_t after;
  std::size_t first_child;  // into the flat list of children
  std::size_t children;
  bool pending;  // left for the literal rules: the debug switch was on when it would start
};

// What one child's subtree left: its result and the plan it wrote (steps 2 .. 4 whole, and
// step 1's Score when it recorded a child of its own; kUnwrittenScore otherwise).
struct ChildOutcome {
  std::int32_t result;
  Plan plan;
};

// The scan with one task per child of every candidate. Each child starts from a plan of its
// own; the candidate's node is then replayed in visiting order on this thread, applying each
// child's writes and the node's own records as Explore makes them, one after the other: a
// child empties and rewrites steps 2 .. 4 and may write step 1's Score, and never reads the
// plan, so the replay leaves exactly the plan of the sequential search. A candidate with a
// child that met the debug switch on stays pending, whole.
template <MoveEngine Engine, class DebugOn>
void SplitByChild(const std::function<Engine&(unsigned)>& engine_for, ThreadPool& pool,
                  const SearchLimits& limits, const typename Engine::State& state,
                  std::int32_t blocks, std::int32_t depth, const std::vector<Candidate>& candidates,
                  const std::atomic<bool>* stop, const DebugOn& debug_on,
                  std::vector<CandidateOutcome>& outcomes, std::vector<char>& evaluated) {
  Engine& own = engine_for(0);
  std::vector<CandidateRoot<Engine>> roots;
  roots.reserve(candidates.size());
  std::vector<Candidate> children;
  std::vector<std::size_t> parent;  // the candidate of each child
  for (const Candidate& candidate : candidates) {
    CandidateRoot<Engine> root{state, 0, children.size(), 0, false};
    // As a candidate of the coarse split, one that meets the switch on as it starts stays
    // pending.
    if (debug_on()) {
      root.pending = true;
      roots.push_back(root);
      continue;
    }
    own.SimulateMove(root.board, candidate.col, candidate.row);
    root.after = own.CountBlocks(root.board);
    const std::int32_t lines = LinesFor(limits, root.after);
    const std::int32_t top = kBoardSize - (lines < kBoardSize ? lines : kBoardSize);
    for (std::int32_t r = kBoardSize - 1; lines >= 1 && r >= top; --r) {
      for (std::int32_t c = 0; c < kBoardSize; ++c) {
        if (own.IsBlock(root.board, c, r)) {
          children.push_back({c, r});
          parent.push_back(roots.size());
        }
      }
    }
    root.children = children.size() - root.first_child;
    roots.push_back(root);
  }

  std::vector<ChildOutcome> results(children.size());
  // Written only by the task of its own index; read by this thread once the tasks have ended.
  std::vector<char> ran(children.size(), 0);
  const auto run_child = [&](int i, unsigned participant) {
    if ((stop != nullptr && stop->load(std::memory_order_relaxed)) || debug_on()) return;
    const auto t = static_cast<std::size_t>(i);
    const CandidateRoot<Engine>& root = roots[parent[t]];
    // The plan is written at every node: it lives on this thread's stack, and the shared slot,
    // which neighbours another thread's, is written once at the end.
    ChildOutcome out{0, EmptyPlan()};
    out.plan[1].Score = kUnwrittenScore;
    const SearchContext<Engine> context{&out.plan, &limits, &engine_for(participant), stop};
    out.result =
        ExploreChild(context, root.after, 2, depth, children[t].col, children[t].row, root.board);
    results[t] = out;
    ran[t] = 1;
  };
  pool.ParallelFor(static_cast<int>(children.size()),
                   std::function<void(int, unsigned)>(run_child));

  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const CandidateRoot<Engine>& root = roots[k];
    bool complete = !root.pending;
    for (std::size_t j = 0; j < root.children; ++j) complete &= ran[root.first_child + j] != 0;
    if (!complete) continue;
    // Explore's node at depth 1, replayed: ResetPlan(1) on an empty plan changes nothing.
    CandidateOutcome outcome{root.after, EmptyPlan()};
    Plan& plan = outcome.plan;
    for (std::size_t j = 0; j < root.children; ++j) {
      const std::size_t t = root.first_child + j;
      const ChildOutcome& child = results[t];
      for (std::size_t step = 2; step < kPlanSteps; ++step) plan[step] = child.plan[step];
      if (child.plan[1].Score != kUnwrittenScore) plan[1].Score = child.plan[1].Score;
      detail::RecordIfBetter(plan, 1, children[t].col, children[t].row, blocks - root.after,
                             root.after, child.result, outcome.result);
    }
    plan[0].Col = candidates[k].col;
    plan[0].Row = candidates[k].row;
    outcomes[k] = outcome;
    evaluated[k] = 1;
  }
}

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
    if (depth >= 2 && depth >= options.fine_split_depth) {
      SplitByChild<Engine>(engine_for, *pool, limits, state, blocks, depth, candidates, stop,
                           debug_on, outcomes, evaluated);
    } else {
      pool->ParallelFor(count, std::function<void(int, unsigned)>(evaluate));
    }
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

SuggestionResult RunSuggestion(const SuggestionRequest& request) {
  const Board& snapshot = request.snapshot;
  const SearchLimits& limits = request.limits;
  SuggestionHandoff& handoff = request.handoff;
  const DebugSwitch* debug = request.debug;
  DebugObserver* observer = request.observer;
  const std::atomic<bool>* stop = request.stop;
  const ScanOptions& options = request.scan;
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

}  // namespace plovix
