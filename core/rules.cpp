// SPDX-License-Identifier: GPL-3.0-or-later
// The move rules, written step by step as the game defines them; the reference for every
// faster engine.
#include "core/rules.h"

#include <cassert>

namespace plovix {

// Resolves a board after a cell has been emptied: blocks fall, regions of kClusterSize or more are
// emptied, and the two steps alternate until a pass empties nothing. The board changes in place,
// while the marks belong to the Resolution and are wiped before each flood. SimulateMove empties
// the cell and starts the cascade; HasCluster uses the deletion pass alone.
void ApplyGravity(Board& board) {
  for (int r = kBoardSize - 1; r >= 0; --r) {
    for (int c = kBoardSize - 1; c >= 0; --c) {
      // k < r stops the shifting once everything above (c, r) is empty.
      for (int k = 0; board.at(c, r) == kEmpty && k < r; ++k) {
        // Moves everything above (c, r) down one row, repeated until a block lands there. A block
        // in row 0 with only empty cells below reaches r = 2 after two shifts, the most that k < r
        // allows.
        for (int i = r; i >= 1; --i) board.at(c, i) = board.at(c, i - 1);
        board.at(c, 0) = kEmpty;
      }
    }
  }
}

void Resolution::ClearMarks() {
  marks_.marks.fill(kUnmarked);
}

int Resolution::FloodCount(const Board& board, int count, int col, int row, CellCode colour) {
  assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize);
  if (board.at(col, row) != colour) return count;
  if (count > 15 && debug_on()) observer_->ShowMessage("Gahhhh", "Prout");
  ++count;
  // Marked before the recursion, so that no neighbour counts this cell again; the map must be
  // clear when the first call starts.
  marks_[CellIndex(col, row)] = kMarked;
  if (col - 1 >= 0 && marks_[CellIndex(col - 1, row)] == kUnmarked)
    count = FloodCount(board, count, col - 1, row, colour);
  if (col + 1 < kBoardSize && marks_[CellIndex(col + 1, row)] == kUnmarked)
    count = FloodCount(board, count, col + 1, row, colour);
  if (row - 1 >= 0 && marks_[CellIndex(col, row - 1)] == kUnmarked)
    count = FloodCount(board, count, col, row - 1, colour);
  if (row + 1 < kBoardSize && marks_[CellIndex(col, row + 1)] == kUnmarked)
    count = FloodCount(board, count, col, row + 1, colour);
  return count;
}

bool Resolution::DeleteClusters(Board& board) {
  bool found = false;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const CellCode code = board.at(col, row);
      if (code == kEmpty) continue;
      // Marks left by an earlier flood would hide cells from this one and lower its count.
      ClearMarks();
      const int n = FloodCount(board, 0, col, row, code);
      if (n < kClusterSize) continue;
      found = true;
      for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
          if (marks_[CellIndex(c, r)] == kUnmarked) continue;
          board.at(c, r) = kEmpty;
          if (debug_on()) observer_->DrawDeleteMark(c, r);
        }
      }
    }
  }
  return found;
}

void Resolution::RunCascade(Board& board, CascadeStyle style) {
  bool found = false;
  do {
    if (style.draw_every_pass || debug_on()) {
      if (observer_) observer_->DrawBoard(board);
    }
    if (debug_on()) observer_->ShowMessage("Now fall", style.caption);
    ApplyGravity(board);
    if (style.draw_every_pass || debug_on()) {
      if (observer_) observer_->DrawBoard(board);
    }
    // Another round follows only if at least kClusterSize blocks went, so the loop must end.
    found = DeleteClusters(board);
    if (debug_on()) observer_->ShowMessage("Delete clusters", style.caption);
  } while (found);
}

void Resolution::SimulateMove(Board& board, int col, int row) {
  if (board.at(col, row) == kEmpty) return;
  board.at(col, row) = kEmpty;
  RunCascade(board, kSimulatedCascade);
}

bool HasCluster(const Board& board) {
  // A copy, because the pass empties the regions it finds.
  Board scratch = board;
  Resolution resolution;
  return resolution.DeleteClusters(scratch);
}

}  // namespace plovix
