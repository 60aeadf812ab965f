// SPDX-License-Identifier: GPL-3.0-or-later
// What the best-line dialog needs of the window it belongs to: the one way it reaches the live
// game and its board view.
#pragma once

#include <QRect>
#include <QWidget>

#include "game/board_picture.h"
#include "game/game.h"

namespace plovix::ui {

// The main window implements it. User-interface thread only.
class BestLineBoard {
 public:
  virtual ~BestLineBoard() = default;
  // The widget the dialog is a child of (it lives as long as the dialog).
  virtual QWidget* BestLineDialogParent() = 0;
  // The live game, to read: its board is the search's start and the stepping's check.
  virtual const Game& LiveGame() = 0;
  // True while the window refuses a search (a suggestion worker or "&Solve" runs, the board
  // editor is open): a search does not start then.
  virtual bool SuggestionBusy() = 0;
  // While locked, every command that would change the live board is refused and shown
  // disabled, as the window's command gate rules for a best-line search (the board's clicks
  // are refused with a beep). Unlocking gives each back its own state.
  virtual void LockLiveBoard(bool locked) = 0;
  // One click through the game's move path, drawn as a board click is (undoable); false,
  // playing nothing, while the window's gate refuses "&Suivant" ("&Solve" runs: its wait runs
  // timers, not input; or the editor is open).
  virtual bool PlayLineClick(int col, int row) = 0;
  // The game's undo of the last click, drawn; false when there is none or the gate refuses
  // "&Précédent".
  virtual bool UndoLineClick() = 0;
  // The line's next click marked on (col, row) as the first suggestion's marker is, over the
  // board as drawn; a marker of the line drawn elsewhere is taken away first.
  virtual void MarkLineClick(int col, int row) = 0;
  // The line's marker, if drawn, taken away: the cell as the board and any suggestion's
  // markers on it show it. Nothing when none is drawn (a redrawn board has none).
  virtual void UnmarkLineClick() = 0;
  // Whether the line's marker is on the board now: a suggestion shown since takes it away.
  virtual bool LineClickMarked() = 0;
  // The board view's rectangle on the screen (global coordinates): what the dialog keeps
  // clear of when it places itself.
  virtual QRect BoardScreenRect() = 0;
  // The palette the board view shows (the colour-blind view's choice): the line's picture
  // takes it.
  virtual Palette BoardPalette() = 0;
};

}  // namespace plovix::ui
