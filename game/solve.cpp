// SPDX-License-Identifier: GPL-3.0-or-later
// The solve loop, shared by the window and the command line.
#include "game/solve.h"

namespace plovix {

SolveEnd RunSolve(LiveGame& game) {
  SolveEnd end = SolveEnd::kBoardEmpty;
  // Ends: on a compacted board step 0 always names a block, so every pass removes one.
  while (game.CountLiveBlocks() != 0) {
    game.RunSuggestionAndWait();
    const PlanStep step = game.StoredFirstStep();
    if (step.Col == kNoMove) {
      end = SolveEnd::kNoCandidate;
      break;
    }
    // Only a promoted step on a board that was never compacted can name an empty cell.
    if (!game.LiveCellHoldsBlock(step.Col, step.Row)) {
      end = SolveEnd::kNoBlockAtStep;
      break;
    }
    game.PlayMove(step.Col, step.Row);
    game.RedrawAndRepaint();
  }
  game.DisableButtons();
  return end;
}

}  // namespace plovix
