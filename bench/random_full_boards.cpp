// SPDX-License-Identifier: GPL-3.0-or-later
// Writes seeded random full boards with no region of four, the boards the beam solve is
// checked on besides the start sequences it was tuned on. Usage:
//   plovix_random_boards DIR [COUNT [SEED]]   # DIR/random-01.txt ... (default 20 boards, seed 1)
#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/rules.h"

namespace {

using plovix::Board;
using plovix::kBoardSize;
using plovix::kCellCount;
using plovix::kColours;
using plovix::kEmpty;

// The size of the region of `cell`'s colour that holds it, counting only filled cells.
int RegionSize(const Board& board, int cell) {
  std::array<bool, kCellCount> seen{};
  std::array<int, kCellCount> stack{};
  int top = 0, size = 0;
  stack[static_cast<std::size_t>(top++)] = cell;
  seen[static_cast<std::size_t>(cell)] = true;
  while (top > 0) {
    const int at = stack[static_cast<std::size_t>(--top)];
    ++size;
    const int col = at % kBoardSize, row = at / kBoardSize;
    const std::array<std::array<int, 2>, 4> steps = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    for (const auto& [dc, dr] : steps) {
      const int c = col + dc, r = row + dr;
      if (c < 0 || c >= kBoardSize || r < 0 || r >= kBoardSize) continue;
      const int next = plovix::CellIndex(c, r);
      if (seen[static_cast<std::size_t>(next)] || board[next] != board[cell]) continue;
      seen[static_cast<std::size_t>(next)] = true;
      stack[static_cast<std::size_t>(top++)] = next;
    }
  }
  return size;
}

// Fills the cells in order, each with a random colour that leaves its region under four. A
// cell's placed neighbours (left and above) rule out two colours at most, so one always fits.
// The generator's raw output is used, not a distribution, so the boards are the same with any
// standard library.
Board RandomFullBoard(std::mt19937& rng) {
  Board board;
  board.cells.fill(kEmpty);
  for (int cell = 0; cell < kCellCount; ++cell) {
    const std::uint32_t first = rng() % 4;
    for (std::uint32_t k = 0; k < 4; ++k) {
      board[cell] = kColours[(first + k) % 4];
      if (RegionSize(board, cell) < 4) break;
    }
  }
  return board;
}

bool ParseInt(std::string_view text, std::uint32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t count = 20, seed = 1;
  if (argc < 2 || argc > 4 || (argc > 2 && (!ParseInt(argv[2], count) || count == 0)) ||
      (argc > 3 && !ParseInt(argv[3], seed))) {
    std::cerr << "usage: plovix_random_boards DIR [COUNT [SEED]]\n";
    return 2;
  }
  std::mt19937 rng(seed);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const Board board = RandomFullBoard(rng);
    if (plovix::HasCluster(board)) {  // cannot happen: each cell was checked as it was placed
      std::cerr << "plovix_random_boards: board " << i << " has a region of four\n";
      return 1;
    }
    const std::string name =
        std::string(argv[1]) + "/random-" + (i < 10 ? "0" : "") + std::to_string(i) + ".txt";
    std::ofstream out(name, std::ios::binary);
    out << plovix::BoardToText(board);
    if (!out.flush()) {
      std::cerr << "plovix_random_boards: cannot write " << name << "\n";
      return 1;
    }
  }
  return 0;
}
