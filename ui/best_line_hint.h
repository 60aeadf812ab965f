// SPDX-License-Identifier: GPL-3.0-or-later
// The hint under the board after a game that cleared it: that a shorter line exists (or may),
// and the key of the best-line dialog that finds it.
#pragma once

#include <QLabel>
#include <optional>

#include "game/game.h"
#include "ui/best_line_dialog.h"
#include "ui/best_line_text.h"
#include "ui/records_label.h"

namespace plovix::ui {

// A one-line label in the free strip between the board's panel and the tagline (nothing of
// the designed window moves for it). Everything it reads outlives it. User-interface thread.
class BestLineHint : public QLabel {
  Q_OBJECT

 public:
  BestLineHint(QWidget* client, const Game& game, RecordsLabel& records,
               const BestLineDialog& dialog);

  // The shortest known line from the game's start: the records library's best, or the
  // dialog's last line when it clears that board, whichever is shorter (proven if either is
  // proven and no longer).
  KnownShortest ShortestKnown() const;
  // While the game's board is empty: ShorterLineHint of the hits played and ShortestKnown,
  // shown unless empty. Hidden otherwise. The window calls it after every change of the board
  // it shows; the dialog's search end calls it too.
  void Update();

 private:
  const Game& game_;
  RecordsLabel& records_;
  const BestLineDialog& dialog_;
};

}  // namespace plovix::ui
