// SPDX-License-Identifier: GPL-3.0-or-later
// The game without its front end: the live board, the move log, the counters, the hit count,
// the stored plan, how the game began, and the one set of operations that change them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "core/rules.h"
#include "search/lookahead.h"
#include "search/suggest.h"

namespace plovix {

// The message of a refused start sequence.
inline constexpr std::string_view kRefusedSequenceText =
    "Combinaison invalide car elle provoque des clusters";

// True when `sequence` is four codes, each 'a' .. 'd'.
bool IsStartSequenceText(std::string_view sequence);

// True when the start layout filled with `sequence` (four codes a .. d, not checked here)
// holds no cluster: the start dialog's single cluster pass finds nothing.
bool StartSequenceAccepted(std::string_view sequence);

// "Show Grid Penalty": 500 plus 2 per block left.
std::int32_t GridPenalty(const Board& board);

// How a game began: a start sequence on StartTemplate, or a whole board.
struct GameStart {
  // Four codes a .. d for a sequence start; empty for a board start.
  std::string sequence;
  // The board the game began on: TemplateWithSequence(sequence) for a sequence start.
  Board board{};

  bool from_sequence() const { return !sequence.empty(); }
  friend bool operator==(const GameStart&, const GameStart&) = default;
};

// What the three counter labels show: "Show Grid Penalty", "Blocs left" and "Total Hits".
// A click that removes a block refreshes them; a start leaves them as they were, so right
// after a start they still show the previous game's values. All 0 in a new Game.
struct ShownCounters {
  std::int32_t penalty = 0;
  std::int32_t blocks_left = 0;
  std::int32_t total_hits = 0;

  friend bool operator==(const ShownCounters&, const ShownCounters&) = default;
};

// One game, as the window, the command line and the tests play it. A new Game holds
// StartTemplate with an empty log, all counters 0 and the stored plan all zero; it is not
// started (start() is a board start on StartTemplate) until a start operation succeeds.
//
// History: every click since the last start is an undoable step, a click on an empty cell
// too (it logs a line). Undo and Redo restore the board, the log, the shown counters and
// TotalHits exactly as they were before or after that click; redo restores the recorded state
// rather than replaying the click, so it shows no drawing or debug display. A click after an
// undo drops the steps that could have been redone. A start ends the undo chain: nothing
// before it can be undone. A change of the live board that is not a click (ResetBoard,
// PlaceStartPick, a refused sequence) is one undoable step of its own when there are clicks
// before it, so that a Reset whose dialog is closed leaves a game whose log and TotalHits go
// on from the clicks before it, each still undoable; its undo gives back the board before it,
// and the changes of one dialog (the reset, its picks) are one step. Without clicks before it,
// it ends the chain. The stored plan and the last suggestion are never part of the history.
//
// Not thread-safe: one thread at a time (the window's user-interface thread). A suggestion
// runs on a copy of board(), never on the live board.
class Game {
 public:
  Game();

  // Starts a game on StartTemplate filled with `sequence`, which must be four codes a .. d
  // (IsStartSequenceText). Returns false and changes nothing when StartSequenceAccepted
  // refuses it. Otherwise: the board := that layout, the log emptied, TotalHits := 0, start()
  // := the sequence, the undo chain ended; the shown counters and the stored plan stay.
  bool StartFromSequence(std::string_view sequence);

  // Starts a game on `board` (any codes), as an accepted start does, with start() := the board.
  void StartFromBoard(const Board& board);

  // The start dialog's steps, for a front end that fills the sequence pick by pick as the
  // user makes them (StartFromSequence is the same start in one call).
  // ResetBoard: the live board := StartTemplate (the window's Reset). The log, the counters,
  // TotalHits and the stored plan stay; the game now counts as begun on that board: start()
  // := the board, no click since; a board step of the history (see above).
  void ResetBoard();
  // The live board's start cell `slot` (0 .. 3, row 4, column 6 + slot) := `code`; otherwise
  // as ResetBoard after its board change (one board step with it).
  void PlaceStartPick(int slot, CellCode code);
  // The dialog's check after the fourth pick: one DeleteClusters pass on the live board
  // through `resolution` (in debug mode the window shows its delete marks and boxes), then
  // ClearMarks. A cluster found refuses the sequence: returns false and the live board :=
  // StartTemplate, which undoes the deletions and the picks (a board step as ResetBoard's).
  // Otherwise starts the game as
  // StartFromBoard does, with start() := the sequence in the start cells when the board is
  // StartTemplate filled with four codes a .. d, else the board; returns true.
  bool ApplyStartSequence(Resolution& resolution);

  // The click on (col, row), both 0 .. 15; the one move path of every click, suggested move,
  // solve step, replayed game file and command-line move. Appends the log line; on an empty
  // cell stops there. Otherwise empties the cell, runs the live cascade through `resolution`
  // (whose observer draws the board around every fall and, in debug mode, shows the boxes),
  // refreshes the shown counters and raises TotalHits by one. Records the click as an
  // undoable step and drops the redo steps. Returns true when the cell held a block.
  bool PlayMove(std::int32_t col, std::int32_t row, Resolution& resolution);
  // The same with the game's own resolution: no drawing, no debug display.
  bool PlayMove(std::int32_t col, std::int32_t row) { return PlayMove(col, row, resolution_); }

  // The shown counters := the live board's penalty and blocks and TotalHits, here and in the
  // history's record of this state, so that an undo or a redo back to it shows them again.
  // For a game that does not go on from the one on screen (a resumed one), whose start would
  // otherwise keep the counters shown before it.
  void ShowOwnCounters();

  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < clicks_.size(); }
  // Takes back the last click played: board, log, shown counters and TotalHits as they were
  // before it. Returns false, changing nothing, when CanUndo() is false.
  bool Undo();
  // Plays again the click that the last Undo took back, by restoring the state recorded after
  // it. Returns false, changing nothing, when CanRedo() is false.
  bool Redo();

  // The end of a suggestion: MovePlan := result.plan, and the result kept as
  // last_suggestion(). Leaves the history alone.
  void StoreSuggestion(const SuggestionResult& result);
  // The depth and lines known before a suggestion's scan: kept in last_suggestion().
  void StoreDepthAndLines(std::int32_t depth, std::int32_t lines);

  const Board& board() const { return board_; }
  const std::vector<std::string>& move_log() const { return move_log_; }
  const ShownCounters& shown_counters() const { return shown_; }
  // The counters of the live board now.
  std::int32_t BlocksLeft() const { return CountBlocks(board_); }
  std::int32_t Penalty() const { return GridPenalty(board_); }
  // The last suggestion stored: depth 0, lines 0, best 65535 and an empty plan before any.
  const SuggestionResult& last_suggestion() const { return last_suggestion_; }

  // How the game began, and the clicks played since (undone ones excluded, in order): what a
  // game file saves. Replaying them from start() gives board() and, for a game begun by a
  // start, move_log() and TotalHits. After a board step in effect, start() is that board and
  // the clicks are those after it.
  const GameStart& start() const { return start_; }
  std::span<const Click> clicks() const {
    return {clicks_.data() + first_click_, position_ - first_click_};
  }
  // The clicks that Redo would play again, the next one first, up to the first board step
  // (a Reset kept in the history), which a game file cannot hold.
  std::span<const Click> undone_clicks() const {
    std::size_t end = position_;
    while (end < clicks_.size() && !IsBoardStep(clicks_[end])) ++end;
    return {clicks_.data() + position_, end - position_};
  }
  // Raised each time the undo chain ends (every start, and a ResetBoard or PlaceStartPick
  // with no click to take back): a front end that keeps the game elsewhere tells a new game
  // from a step of the same one by it.
  std::uint64_t chain() const { return chain_; }

  // The plan as stored at the end of the last suggestion: all zero before the first one. The
  // solve plays its step 0. Written by StoreSuggestion; read it freely.
  Plan MovePlan{};
  // Clicks that removed a block since the last start. Written only by the operations above;
  // read it freely.
  std::int32_t TotalHits = 0;

 private:
  // What a click changes, recorded before the first click and after each one.
  struct Snapshot {
    Board board;
    ShownCounters shown;
    std::int32_t total_hits;
    std::size_t log_size;
    GameStart start;
    std::size_t first_click;
  };
  // In clicks_, a change of the board that is no click.
  static constexpr Click kBoardStep{-1, -1};
  static bool IsBoardStep(const Click& click) { return click == kBoardStep; }
  // The live board := `board` outside a click: a board step, or the chain's new start.
  void ChangeBoard(const Board& board);

  // The counters of the live board now, with TotalHits.
  ShownCounters OwnCounters() const;
  Snapshot Capture() const;
  void Restore(const Snapshot& snapshot);
  // The start's common part: log emptied, TotalHits := 0, start() := `start`, chain ended.
  void Begin(GameStart start);
  // Ends the undo chain at the current state and forgets the clicks since the start.
  void EndChain();

  Board board_;
  std::vector<std::string> move_log_;
  ShownCounters shown_;
  SuggestionResult last_suggestion_{0, 0, kUnsetScore, EmptyPlan()};
  GameStart start_;
  // The live moves' mark map for callers that give none; never a search's.
  Resolution resolution_;
  // clicks_[i] took states_[i] to states_[i + 1]; position_ steps are in effect, the rest
  // can be redone. states_ always holds position_ + 1 entries at least. The clicks of start_
  // begin at first_click_ (after the last board step in effect).
  std::vector<Click> clicks_;
  std::vector<Snapshot> states_;
  std::size_t position_ = 0;
  std::size_t first_click_ = 0;
  std::uint64_t chain_ = 0;
};

}  // namespace plovix
