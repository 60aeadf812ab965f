// A game without a window: the live board, its move log and counters, and the stored plan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "core/rules.h"
#include "search/limits.h"
#include "search/lookahead.h"
#include "search/solve.h"
#include "search/suggest.h"
#include "search/thread_pool.h"

namespace plovix {

// True when the start layout filled with `sequence` (four codes a .. d, not checked here)
// holds no cluster: the start dialog's single cluster pass finds nothing.
bool StartSequenceAccepted(std::string_view sequence);

// "Show Grid Penalty": 500 plus 2 per block left.
std::int32_t GridPenalty(const Board& board);

// The live game of the command line and the tests. Suggestions run synchronously on the
// calling thread, with debug mode off, their candidate scan spread over `pool` when one is
// given (the caller owns it and keeps it alive as long as the game); nothing is drawn. Starts as a
// game does after an accepted start sequence: empty log, no hits, both buttons enabled, the stored
// plan all zero until the first suggestion. One thread at a time.
class HeadlessGame final : public LiveGame, public SuggestionHandoff {
 public:
  HeadlessGame(const Board& start, const SearchLimits& limits, ThreadPool* pool = nullptr);

  // LiveGame.
  std::int32_t CountLiveBlocks() override { return CountBlocks(board_); }
  void RunSuggestionAndWait() override;
  PlanStep StoredFirstStep() override { return MovePlan[0]; }
  bool LiveCellHoldsBlock(std::int32_t col, std::int32_t row) override {
    return board_.at(col, row) != kEmpty;
  }
  // Appends the log line; on an empty cell stops there. Otherwise empties the cell, runs the
  // live cascade and raises the hit count by one.
  void PlayMove(std::int32_t col, std::int32_t row) override;
  void RedrawAndRepaint() override {}
  void DisableButtons() override { buttons_enabled_ = false; }

  // SuggestionHandoff: the end step stores the plan and re-enables the buttons if blocks
  // remain on the live board.
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override;
  void ResultReady(const SuggestionResult& result) override;

  // Runs one suggestion on the live board and returns its result.
  SuggestionResult Suggest();

  const Board& board() const { return board_; }
  const std::vector<std::string>& move_log() const { return move_log_; }
  const SuggestionResult& last_suggestion() const { return last_; }
  bool buttons_enabled() const { return buttons_enabled_; }

  // The plan as stored at the end of the last suggestion.
  Plan MovePlan{};
  // Moves played that removed a block.
  std::int32_t TotalHits = 0;

 private:
  Board board_;
  const SearchLimits* limits_;
  ThreadPool* pool_;
  Resolution live_;  // the live moves' mark map, never the search's
  std::vector<std::string> move_log_;
  SuggestionResult last_{0, 0, kUnsetScore, EmptyPlan()};
  bool buttons_enabled_ = true;
};

}  // namespace plovix
