// SPDX-License-Identifier: GPL-3.0-or-later
// A game without a window: a Game that also runs its suggestions and its solve itself.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "game/game.h"
#include "game/solve.h"
#include "search/limits.h"
#include "search/lookahead.h"
#include "search/suggest.h"
#include "search/thread_pool.h"

namespace plovix {

// The live game of the command line and the tests. Suggestions run synchronously on the
// calling thread, with debug mode off, their candidate scan spread over `pool` when one is
// given (the caller owns it and keeps it alive as long as the game); nothing is drawn. Starts as a
// game does after an accepted start on `start` (Game::StartFromBoard): empty log, no hits, both
// buttons enabled, the stored plan all zero until the first suggestion. Every click goes
// through Game::PlayMove. One thread at a time.
class HeadlessGame final : public Game, public LiveGame, public SuggestionHandoff {
 public:
  HeadlessGame(const Board& start, const SearchLimits& limits, ThreadPool* pool = nullptr);

  // LiveGame.
  std::int32_t CountLiveBlocks() override { return BlocksLeft(); }
  void RunSuggestionAndWait() override;
  PlanStep StoredFirstStep() override { return MovePlan[0]; }
  bool LiveCellHoldsBlock(std::int32_t col, std::int32_t row) override {
    return board().at(col, row) != kEmpty;
  }
  // Game::PlayMove with the game's own resolution; the overload with a resolution stays.
  using Game::PlayMove;
  void PlayMove(std::int32_t col, std::int32_t row) override { Game::PlayMove(col, row); }
  void RedrawAndRepaint() override {}
  void DisableButtons() override { buttons_enabled_ = false; }

  // SuggestionHandoff: the end step stores the result (Game::StoreSuggestion) and re-enables
  // the buttons if blocks remain on the live board.
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override;
  void ResultReady(const SuggestionResult& result) override;

  // Runs one suggestion on the live board and returns its result.
  SuggestionResult Suggest();

  bool buttons_enabled() const { return buttons_enabled_; }

 private:
  const SearchLimits* limits_;
  ThreadPool* pool_;
  bool buttons_enabled_ = true;
};

}  // namespace plovix
