// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed, seeded sets of game positions for the benchmarks, so that every run and every
// engine measures the same work.
#pragma once

#include <cstdint>
#include <vector>

#include "core/board.h"

namespace plovix::bench {

// A board met in play and a block on it to remove.
struct Position {
  Board board;
  int col;
  int row;
};

// Positions from random games: each game starts from a random accepted start sequence and
// removes random blocks, resolved by the literal rules, until the board is empty; every board
// of a game, with the block then removed, is one position. The same seed always gives the
// same positions, from full boards down to nearly empty ones.
std::vector<Position> RandomPlayPositions(std::uint32_t seed, int games);

}  // namespace plovix::bench
