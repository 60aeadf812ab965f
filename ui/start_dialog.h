// SPDX-License-Identifier: GPL-3.0-or-later
// The start sequence dialog: four colour picks fill row 4, columns 6 .. 9, of the live board.
#pragma once

#include <QDialog>
#include <QFrame>

#include "core/board.h"
#include "ui/game_state.h"
#include "ui/platform/canvas.h"
#include "ui/start_host.h"

// Shown modally at start-up and by "&Reset", while the live board holds StartTemplate. Each
// pick is written into the live board at once (Game::PlaceStartPick); the fourth has the game
// check the board for clusters (Game::ApplyStartSequence) and either has the main window show
// the new game or refuses the sequence. It reaches the game and the main window only through
// their operations. User-interface thread.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  // `main` is the main window: its game state, and the operation that shows a new game.
  explicit TForm3(plovix::ui::StartHost& main);

  // SequenceSlot := 0; source squares in their colours, previews white.
  void FormShow();
  // The checks of the completed sequence. Called by the fourth pick only.
  void ApplyStartSequence();

  plovix::ui::Canvas *Image1, *Image2, *Image3, *Image4;
  QFrame* Panel1;
  plovix::ui::Canvas *Image5, *Image6, *Image7, *Image8;

 public slots:
  // A pick of red, green, blue, yellow ('a' .. 'd').
  void Image1Click();
  void Image2Click();
  void Image3Click();
  void Image4Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Pick(plovix::CellCode code);
  plovix::ui::Canvas* Preview(int slot) const;

  plovix::ui::StartHost& main_;
  plovix::ui::GameState& state_;
};
