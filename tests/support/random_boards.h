// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random boards for the differential tests of the search.
#pragma once

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/rules.h"
#include "tests/support/board_builder.h"

namespace plovix::testing {

// A board from random play: a random accepted start sequence, then random clicks resolved by
// the literal rules until at most `blocks` are left (compacted, no cluster).
inline Board RandomPlayBoard(std::mt19937& rng, int blocks) {
  std::uniform_int_distribution<std::size_t> colour(0, 3);
  Board board;
  do {
    std::string sequence;
    for (int k = 0; k < 4; ++k) sequence.push_back(kColours[colour(rng)]);
    board = TemplateWithSequence(sequence);
  } while (HasCluster(board));
  Resolution literal;
  while (CountBlocks(board) > blocks) {
    std::vector<int> cells;
    for (int i = 0; i < kCellCount; ++i) {
      if (board[i] != kEmpty) cells.push_back(i);
    }
    const int cell = cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(rng)];
    literal.SimulateMove(board, cell % kBoardSize, cell / kBoardSize);
  }
  return board;
}

// `blocks` blocks of random colours on random cells: holes under blocks, clusters already
// present, blocks high up.
inline Board SparseBoard(std::mt19937& rng, int blocks) {
  Board board = EmptyBoard();
  std::uniform_int_distribution<int> cell(0, kCellCount - 1);
  std::uniform_int_distribution<std::size_t> colour(0, 3);
  for (int placed = 0; placed < blocks;) {
    const int i = cell(rng);
    if (board[i] != kEmpty) continue;
    board[i] = kColours[colour(rng)];
    ++placed;
  }
  return board;
}

// Up to `blocks` blocks of `colours` colours stacked in random columns, then settled by the
// literal cascade: with few colours a column holds long one-colour runs, whose blocks the
// search may treat alike.
inline Board StackedBoard(std::mt19937& rng, int blocks, int colours) {
  Board board = EmptyBoard();
  std::array<int, kBoardSize> height{};
  std::uniform_int_distribution<int> column(0, kBoardSize - 1);
  std::uniform_int_distribution<std::size_t> colour(0, static_cast<std::size_t>(colours) - 1);
  for (int placed = 0; placed < blocks; ++placed) {
    const int col = column(rng);
    int& h = height[static_cast<std::size_t>(col)];
    if (h == kBoardSize) continue;
    board.at(col, kBoardSize - 1 - h++) = kColours[colour(rng)];
  }
  Resolution().PlayCascade(board);
  return board;
}

}  // namespace plovix::testing
