// Seeded random boards: the drawing order and the no-regions redraw.
#include "core/random_board.h"

namespace plovix {

Board RandomBoard(const RandomBoardOptions& options) {
  SplitMix64 stream(options.seed);
  Board board;
  for (int i = 0; i < kCellCount; ++i) board[i] = kColours[stream.Next() % 4];
  return board;
}

}  // namespace plovix
