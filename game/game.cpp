// SPDX-License-Identifier: GPL-3.0-or-later
// Every change of the game goes through these operations, so that the history can record
// exactly what each click changed.
#include "game/game.h"

#include <cassert>

namespace plovix {

bool IsStartSequenceText(std::string_view sequence) {
  if (sequence.size() != kStartSequenceCells.size()) return false;
  for (char code : sequence) {
    if (code < 'a' || code > 'd') return false;
  }
  return true;
}

bool StartSequenceAccepted(std::string_view sequence) {
  return !HasCluster(TemplateWithSequence(sequence));
}

std::int32_t GridPenalty(const Board& board) {
  return 2 * CountBlocks(board) + 500;
}

Game::Game() : board_(StartTemplate), start_{"", StartTemplate} {
  states_.push_back(Capture());
}

bool Game::StartFromSequence(std::string_view sequence) {
  assert(IsStartSequenceText(sequence));
  if (!StartSequenceAccepted(sequence)) return false;
  board_ = TemplateWithSequence(sequence);
  Begin(GameStart{std::string(sequence), board_});
  return true;
}

void Game::StartFromBoard(const Board& board) {
  board_ = board;
  Begin(GameStart{"", board_});
}

void Game::ResetBoard() {
  ChangeBoard(StartTemplate);
}

void Game::PlaceStartPick(int slot, CellCode code) {
  assert(slot >= 0 && slot < static_cast<int>(kStartSequenceCells.size()));
  Board board = board_;
  board[kStartSequenceCells[static_cast<std::size_t>(slot)]] = code;
  ChangeBoard(board);
}

void Game::ChangeBoard(const Board& board) {
  board_ = board;
  start_ = GameStart{"", board_};
  // With no click to take back there is nothing to keep: the board is the game's start.
  if (!CanUndo()) {
    EndChain();
    return;
  }
  // A board step with no click after it (the picks of one start dialog) absorbs the next one.
  if (!IsBoardStep(clicks_[position_ - 1])) {
    clicks_.resize(position_);
    states_.resize(position_ + 1);
    clicks_.push_back(kBoardStep);
    states_.emplace_back();
    ++position_;
  } else {
    clicks_.resize(position_);
    states_.resize(position_ + 1);
  }
  first_click_ = position_;
  states_[position_] = Capture();
}

bool Game::ApplyStartSequence(Resolution& resolution) {
  const bool found = resolution.DeleteClusters(board_);
  resolution.ClearMarks();
  if (found) {
    ChangeBoard(StartTemplate);
    return false;
  }
  std::string sequence;
  for (int cell : kStartSequenceCells) sequence.push_back(board_[cell]);
  // Only a board that something other than the picks changed is saved whole.
  const bool picked = IsStartSequenceText(sequence) && board_ == TemplateWithSequence(sequence);
  Begin(GameStart{picked ? sequence : "", board_});
  return true;
}

bool Game::PlayMove(std::int32_t col, std::int32_t row, Resolution& resolution) {
  assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize);
  // The redo steps describe a line that this click leaves.
  clicks_.resize(position_);
  states_.resize(position_ + 1);

  move_log_.push_back(MoveLogLine(col, row));
  const bool removes = board_.at(col, row) != kEmpty;
  if (removes) {
    board_.at(col, row) = kEmpty;
    resolution.PlayCascade(board_);
    ++TotalHits;
    shown_ = OwnCounters();
  }
  clicks_.push_back(Click{col, row});
  states_.push_back(Capture());
  ++position_;
  return removes;
}

void Game::ShowOwnCounters() {
  shown_ = OwnCounters();
  states_[position_].shown = shown_;
}

bool Game::Undo() {
  if (!CanUndo()) return false;
  --position_;
  Restore(states_[position_]);
  return true;
}

bool Game::Redo() {
  if (!CanRedo()) return false;
  // A click appends exactly one line, so the line redone is the click's own; a board step
  // logs none.
  const Click click = clicks_[position_];
  if (!IsBoardStep(click)) move_log_.push_back(MoveLogLine(click.col, click.row));
  ++position_;
  Restore(states_[position_]);
  return true;
}

void Game::StoreSuggestion(const SuggestionResult& result) {
  last_suggestion_ = result;
  MovePlan = result.plan;
}

void Game::StoreDepthAndLines(std::int32_t depth, std::int32_t lines) {
  last_suggestion_.depth = depth;
  last_suggestion_.lines = lines;
}

ShownCounters Game::OwnCounters() const {
  return ShownCounters{GridPenalty(board_), CountBlocks(board_), TotalHits};
}

Game::Snapshot Game::Capture() const {
  return Snapshot{board_, shown_, TotalHits, move_log_.size(), start_, first_click_};
}

void Game::Restore(const Snapshot& snapshot) {
  board_ = snapshot.board;
  shown_ = snapshot.shown;
  TotalHits = snapshot.total_hits;
  start_ = snapshot.start;
  first_click_ = snapshot.first_click;
  // Within a chain only clicks append lines: Undo only shortens the log, and Redo appends the
  // click's line before it restores.
  assert(snapshot.log_size <= move_log_.size());
  move_log_.resize(snapshot.log_size);
}

void Game::Begin(GameStart start) {
  move_log_.clear();
  TotalHits = 0;
  start_ = std::move(start);
  EndChain();
}

void Game::EndChain() {
  ++chain_;
  clicks_.clear();
  states_.clear();
  position_ = 0;
  first_click_ = 0;
  states_.push_back(Capture());
}

}  // namespace plovix
