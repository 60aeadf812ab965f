// SPDX-License-Identifier: GPL-3.0-or-later
// The marks are remembered, never read back from the picture: a marker of one step and a cell
// of the same colour look alike.
#include "ui/board_marks.h"

namespace plovix::ui {

void BoardMarks::Redrawn() {
  plan_.reset();
  line_mark_.reset();
}

void BoardMarks::MarkLine(Click cell) {
  if (line_mark_ && *line_mark_ == cell) return;
  UnmarkLine();
  if (plan_) {
    for (const PlanStep& move : *plan_) {
      if (move.Col != -1) paint_cell_(move.Col, move.Row);
    }
    plan_.reset();
  }
  paint_marker_(0, cell.col, cell.row);
  line_mark_ = cell;
}

void BoardMarks::UnmarkLine() {
  if (!line_mark_) return;
  const Click cell = *line_mark_;
  line_mark_.reset();
  paint_cell_(cell.col, cell.row);
  if (!plan_) return;
  // As the suggestion drew them: the later steps first, so that the earlier stay on top.
  for (int step = static_cast<int>(plan_->size()) - 1; step >= 0; --step) {
    const PlanStep& move = (*plan_)[static_cast<std::size_t>(step)];
    if (move.Col == cell.col && move.Row == cell.row) paint_marker_(step, cell.col, cell.row);
  }
}

}  // namespace plovix::ui
