// SPDX-License-Identifier: GPL-3.0-or-later
// The headless game plays moves exactly as a click does, minus the drawing.
#include "game/headless_game.h"

namespace plovix {

HeadlessGame::HeadlessGame(const Board& start, const SearchLimits& limits, ThreadPool* pool)
    : limits_(&limits), pool_(pool) {
  StartFromBoard(start);
}

void HeadlessGame::RunSuggestionAndWait() {
  Suggest();
}

SuggestionResult HeadlessGame::Suggest() {
  buttons_enabled_ = false;
  return RunSuggestion(
      {.snapshot = board(), .limits = *limits_, .handoff = *this, .scan = {pool_}});
}

void HeadlessGame::DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) {
  StoreDepthAndLines(depth, lines);
}

void HeadlessGame::ResultReady(const SuggestionResult& result) {
  StoreSuggestion(result);
  if (BlocksLeft() != 0) buttons_enabled_ = true;
}

}  // namespace plovix
