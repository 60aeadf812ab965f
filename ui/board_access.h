// SPDX-License-Identifier: GPL-3.0-or-later
// The board view as a screen reader reads it: a table of 16 x 16 cells, each named by what it
// shows, with the keyboard's cursor cell focused.
#pragma once

#include "ui/board_cursor.h"
#include "ui/board_marks.h"

namespace plovix::ui {

// From now on the accessibility bridge sees the board view that `keys` plays as a table
// (role Table, named "Plateau") whose 256 children are cells in row order (child
// row * 16 + col), each named as CellName says from what `keys.shown()` and `marks` hold
// when asked. While the view has the focus, the cursor's cell is the focused child and is
// announced (a focus event on that cell, after the view's own) each time the keyboard moves
// or plays it. `marks` must outlive the view. User-interface thread; call once per view,
// before it is shown.
void MakeBoardAccessible(BoardKeyboard& keys, const BoardMarks& marks);

}  // namespace plovix::ui
