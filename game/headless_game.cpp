// The headless game plays moves exactly as a click does, minus the drawing.
#include "search/headless_game.h"

namespace plovix {

bool StartSequenceAccepted(std::string_view sequence) {
  return !HasCluster(TemplateWithSequence(sequence));
}

std::int32_t GridPenalty(const Board& board) {
  return 2 * CountBlocks(board) + 500;
}

HeadlessGame::HeadlessGame(const Board& start, const SearchLimits& limits, ThreadPool* pool)
    : board_(start), limits_(&limits), pool_(pool) {}

void HeadlessGame::RunSuggestionAndWait() {
  Suggest();
}

SuggestionResult HeadlessGame::Suggest() {
  buttons_enabled_ = false;
  return RunSuggestion(board_, *limits_, *this, nullptr, nullptr, nullptr, pool_);
}

void HeadlessGame::PlayMove(std::int32_t col, std::int32_t row) {
  move_log_.push_back(MoveLogLine(col, row));
  if (board_.at(col, row) == kEmpty) return;
  board_.at(col, row) = kEmpty;
  live_.PlayCascade(board_);
  ++TotalHits;
}

void HeadlessGame::DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) {
  last_.depth = depth;
  last_.lines = lines;
}

void HeadlessGame::ResultReady(const SuggestionResult& result) {
  last_ = result;
  MovePlan = result.plan;
  if (CountBlocks(board_) != 0) buttons_enabled_ = true;
}

}  // namespace plovix
