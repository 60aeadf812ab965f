// SPDX-License-Identifier: GPL-3.0-or-later
// What the board view shows, cell by cell, as the window's drawing operations left it: the
// board last drawn, and the delete marks and markers drawn on it since.
#pragma once

#include <array>
#include <optional>

#include "core/board.h"

namespace plovix::ui {

// Kept beside the board view's picture, so that what paints over it (the colour-blind view)
// and what moves on it (the keyboard's cursor) know each cell's content without reading
// pixels. The window calls the three *Drawn operations from the drawings of the same name.
// User-interface thread.
class ShownBoard {
 public:
  // A whole board drawn: every mark and marker is gone.
  void BoardDrawn(const Board& board);
  // One cell painted again from the board: its marks are gone.
  void CellDrawn(int col, int row);
  // The black delete mark of a cell, over whatever the cell shows.
  void DeleteMarkDrawn(int col, int row);
  // The marker of plan step `step` (0 .. 4) on a cell, over whatever the cell shows.
  void MarkerDrawn(int step, int col, int row);

  // False until the first board is drawn.
  bool drawn() const { return drawn_; }
  CellCode code(int col, int row) const { return board_.at(col, row); }
  // The step of the marker the cell shows (the last drawn there), or -1.
  int marker(int col, int row) const { return Cell(col, row).marker; }
  // Whether the cell shows a delete mark, and whether it was drawn after the cell's marker.
  bool delete_mark(int col, int row) const { return Cell(col, row).delete_mark; }
  bool delete_mark_on_top(int col, int row) const { return Cell(col, row).delete_on_top; }
  // The cell of the marker with the lowest step shown (the move to play now), if any. Of two
  // cells with that step, the one drawn last.
  std::optional<std::array<int, 2>> FirstMarker() const;

 private:
  struct Marks {
    int marker = -1;
    bool delete_mark = false;
    bool delete_on_top = false;
    int drawn_at = 0;  // the order of the last marker drawn on the cell
  };
  const Marks& Cell(int col, int row) const {
    return marks_[static_cast<std::size_t>(CellIndex(col, row))];
  }
  Marks& Cell(int col, int row) { return marks_[static_cast<std::size_t>(CellIndex(col, row))]; }

  Board board_;
  std::array<Marks, kCellCount> marks_{};
  int markers_drawn_ = 0;
  bool drawn_ = false;
};

}  // namespace plovix::ui
