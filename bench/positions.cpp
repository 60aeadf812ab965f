// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded positions from random play.
#include "bench/positions.h"

#include <random>
#include <string>

#include "core/rules.h"

namespace plovix::bench {

// Plays the games one after another on a single generator, which draws both start letters and
// blocks to remove, so one draw more or less can change every later position.
std::vector<Position> RandomPlayPositions(std::uint32_t seed, int games) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> colour(0, 3);
  std::vector<Position> positions;
  Resolution literal;
  for (int g = 0; g < games; ++g) {
    Board board;
    do {
      std::string sequence;
      for (int k = 0; k < 4; ++k) sequence.push_back(kColours[colour(rng)]);
      board = TemplateWithSequence(sequence);
    } while (HasCluster(board));
    for (;;) {
      std::vector<int> blocks;
      for (int i = 0; i < kCellCount; ++i) {
        if (board[i] != kEmpty) blocks.push_back(i);
      }
      if (blocks.empty()) break;
      // Both bounds are inclusive: three blocks left give an index from 0 to 2. The break above
      // keeps `size() - 1` from wrapping at zero.
      const int cell =
          blocks[std::uniform_int_distribution<std::size_t>(0, blocks.size() - 1)(rng)];
      // Stored before the move, which changes `board` in place.
      positions.push_back({board, cell % kBoardSize, cell / kBoardSize});
      literal.SimulateMove(board, cell % kBoardSize, cell / kBoardSize);
    }
  }
  return positions;
}

}  // namespace plovix::bench
