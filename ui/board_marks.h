// SPDX-License-Identifier: GPL-3.0-or-later
// What is drawn over the board's picture beyond its cells: the suggestion's markers and the
// best line's next click. Knowing both lets the line's marker be taken away alone, leaving
// the cell and any suggestion marker on it as they would be drawn without it.
#pragma once

#include <functional>
#include <optional>

#include "core/move_log.h"
#include "search/lookahead.h"

namespace plovix::ui {

// User-interface thread only. The painters draw onto the picture as it is: `paint_cell` the
// cell's square as the live board holds it, `paint_marker` a marker of a plan step.
class BoardMarks {
 public:
  BoardMarks(std::function<void(int col, int row)> paint_cell,
             std::function<void(int step, int col, int row)> paint_marker)
      : paint_cell_(std::move(paint_cell)), paint_marker_(std::move(paint_marker)) {}

  // The whole picture has been painted again from a board: nothing is over it any more.
  void Redrawn();
  // A suggestion's markers have been drawn (every step that holds a move).
  void SuggestionShown(const Plan& plan) { plan_ = plan; }
  // The line's marker goes to (col, row): taken away from where it was, then drawn (in the
  // first step's colour) over whatever the cell shows. At most one is ever on the board, and
  // it is the only move to play there: the suggestion's markers are taken away first (their
  // cells painted again), so that no second first-step marker says "play here".
  void MarkLine(Click cell);
  // The line's marker, if drawn, is taken away: its cell painted again, then the suggestion's
  // markers that lie on it, in the order they were drawn.
  void UnmarkLine();
  // Where the line's marker is drawn, if anywhere.
  const std::optional<Click>& line_mark() const { return line_mark_; }

 private:
  std::function<void(int, int)> paint_cell_;
  std::function<void(int, int, int)> paint_marker_;
  std::optional<Plan> plan_;
  std::optional<Click> line_mark_;
};

}  // namespace plovix::ui
