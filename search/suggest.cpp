// The candidate scan's order, its tie rules and the choice of engine.
#include "search/suggest.h"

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

SuggestionResult RunSuggestion(const Board& snapshot, const SearchLimits& limits,
                               SuggestionHandoff& handoff, const DebugSwitch* debug,
                               DebugObserver* observer, const std::atomic<bool>* stop) {
  // The one place that picks the engine. Only the literal engine has debug displays, and it
  // consults the debug switch live, at every step of every simulated move: a switch flipped
  // during the search takes effect at its next step. A faster engine may be chosen here when
  // debug mode is off; a search that must still honour a switch turned on mid-search has to
  // keep the literal engine whenever an observer is attached.
  Resolution resolution(debug, observer);  // the search's own mark map
  LiteralEngine engine(resolution);
  return SuggestWith(engine, snapshot, limits, handoff, stop);
}

}  // namespace plovix
