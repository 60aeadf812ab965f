// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic solve: suggestion after suggestion, each first move played as a click.
#pragma once

#include <cstdint>

#include "search/lookahead.h"

namespace plovix {

// What the solve needs of the game it plays: the window implements it on its user-interface
// thread, the command line headless. Every call comes from the thread that runs the solve.
class LiveGame {
 public:
  virtual ~LiveGame() = default;
  // Blocks on the live board.
  virtual std::int32_t CountLiveBlocks() = 0;
  // Starts a suggestion exactly as the suggest button does (buttons disabled, snapshot of the
  // live board) and returns only when it has ended and its end step has been carried out, so
  // that the stored move plan holds its result.
  virtual void RunSuggestionAndWait() = 0;
  // Step 0 of the stored move plan.
  virtual PlanStep StoredFirstStep() = 0;
  // True when the live board's cell holds a block. col and row are 0 .. 15.
  virtual bool LiveCellHoldsBlock(std::int32_t col, std::int32_t row) = 0;
  // The click on (col, row): log line, removal, cascade, counters, hit count.
  virtual void PlayMove(std::int32_t col, std::int32_t row) = 0;
  // Draws the live board and shows it at once, without waiting for an event loop.
  virtual void RedrawAndRepaint() = 0;
  // Disables the suggest and solve buttons.
  virtual void DisableButtons() = 0;
};

// Why a solve stopped.
enum class SolveEnd {
  kBoardEmpty,     // no block left (also when it started on an empty board)
  kNoCandidate,    // a suggestion found no candidate: step 0 was empty
  kNoBlockAtStep,  // step 0 named a cell without a block on the live board; nothing played
};

// Plays the game to its end: while blocks remain, one suggestion, then step 0 of the stored
// plan played as a click and the board shown; stops early as SolveEnd says. Disables both
// buttons at the end, however it ended.
SolveEnd RunSolve(LiveGame& game);

}  // namespace plovix
