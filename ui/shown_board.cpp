// SPDX-License-Identifier: GPL-3.0-or-later
// The marks are kept per cell with the order they came in, as the picture layers them.
#include "ui/shown_board.h"

namespace plovix::ui {

void ShownBoard::BoardDrawn(const Board& board) {
  board_ = board;
  marks_.fill({});
  // Restarting the count is sound only because every cell's marks are cleared with it: no older
  // `drawn_at` is left to outrank a new marker.
  markers_drawn_ = 0;
  drawn_ = true;
}

void ShownBoard::CellDrawn(int col, int row) {
  Cell(col, row) = Marks{};
}

void ShownBoard::DeleteMarkDrawn(int col, int row) {
  Marks& cell = Cell(col, row);
  cell.delete_mark = true;
  cell.delete_on_top = true;
}

void ShownBoard::MarkerDrawn(int step, int col, int row) {
  Marks& cell = Cell(col, row);
  cell.marker = step;
  // A delete mark already on the cell stays recorded; it only passes beneath the marker.
  cell.delete_on_top = false;
  cell.drawn_at = ++markers_drawn_;
}

std::optional<std::array<int, 2>> ShownBoard::FirstMarker() const {
  std::optional<std::array<int, 2>> first;
  int best_step = 0;
  int best_order = 0;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const Marks& cell = Cell(col, row);
      if (cell.marker < 0) continue;
      // `!first` must admit the first marker found, since `best_step` starts at 0 and a lone step
      // 2 would otherwise never win. Of two step 2 markers drawn 1st and 4th, the 4th wins.
      if (!first || cell.marker < best_step ||
          (cell.marker == best_step && cell.drawn_at > best_order)) {
        first = std::array<int, 2>{col, row};
        best_step = cell.marker;
        best_order = cell.drawn_at;
      }
    }
  }
  return first;
}

}  // namespace plovix::ui
