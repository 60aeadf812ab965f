// SPDX-License-Identifier: GPL-3.0-or-later
// The records table: every position of the library with its best known line and the player's
// own best, sortable by any column, each position shown by a small picture and a short name.
#pragma once

#include <QAction>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/board.h"
#include "game/board_picture.h"
#include "game/game.h"
#include "records/records.h"

namespace plovix::ui {

// What a person reads for a position: its start sequence ("dcba"), "aléatoire, graine 7" when
// `seed` is known, or the first and the last characters of its board's code ("P100…K3XZ7Q": the
// last are its check characters, which tell apart boards of one beginning). Pure.
QString PositionName(const records::PositionKey& key, std::optional<std::uint64_t> seed);

// A picture of `board`, `cell` pixels a cell, in `palette`'s colours. User-interface thread.
QPixmap SmallBoardPicture(const Board& board, int cell, Palette palette);

// Non-modal, a child of the main window; shows what it is given. User-interface thread only.
class RecordsTable : public QDialog {
  Q_OBJECT

 public:
  // The columns, in order.
  enum Column { kPosition, kBest, kOwnBest, kGames, kProven, kSource, kDate, kColumns };
  // The pixels of a cell of a row's picture.
  static constexpr int kPictureCell = 3;

  explicit RecordsTable(QWidget* parent);
  // The table := `records`, one row each, sorted as the user last chose; the dialog widened
  // (within the screen) until every column shows.
  void Show(const std::vector<records::PositionRecord>& records);

  // How a board is named by a seed (none: never).
  void SetSeedOf(std::function<std::optional<std::uint64_t>(const Board&)> seed_of) {
    seed_of_ = std::move(seed_of);
  }
  // What a double click on a row (or Enter on it) does with its position's start: true when
  // the position is in play, and the table closes so that the board shows it.
  void SetPlay(std::function<bool(const GameStart&)> play) { play_ = std::move(play); }
  // The pictures' palette (the window's colour-blind view); applies at the next Show.
  void SetPalette(Palette palette) { palette_ = palette; }

  // The start of the position on `row` as the table is sorted now, if its key names one.
  std::optional<GameStart> StartAt(int row) const;
  // "&Copier le code" (Ctrl+C on the table, and its context menu): the clipboard := the board
  // code of the current row's position.
  void CopyCode();

  QTableWidget* Table;
  QAction* CopyCode1;

 private:
  void PlayRow(int row);

  std::vector<records::PositionRecord> records_;
  std::function<std::optional<std::uint64_t>(const Board&)> seed_of_;
  std::function<bool(const GameStart&)> play_;
  Palette palette_ = Palette::kStandard;
};

}  // namespace plovix::ui
