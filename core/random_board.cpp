// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random boards: the colour orders drawn from the stream and the no-regions search.
#include "core/random_board.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "core/rules.h"

namespace plovix {
namespace {

constexpr int Factorial(int n) {
  return n <= 1 ? 1 : n * Factorial(n - 1);
}

// The permutation number `index` (0 .. k! - 1) of the first k colours, lexicographic order.
std::array<CellCode, kMaxRandomColours> ColourOrder(std::uint64_t index, int k) {
  std::array<CellCode, kMaxRandomColours> left{};
  std::copy_n(kColours.begin(), k, left.begin());
  std::array<CellCode, kMaxRandomColours> order{};
  for (int position = 0; position < k; ++position) {
    const int remaining = k - position;
    const auto block = static_cast<std::uint64_t>(Factorial(remaining - 1));
    const auto pick = static_cast<int>(index / block);
    index %= block;
    order[static_cast<std::size_t>(position)] = left[static_cast<std::size_t>(pick)];
    std::copy(left.begin() + pick + 1, left.begin() + remaining, left.begin() + pick);
  }
  return order;
}

// True when the cell at `index`, already holding its colour, lies in a region of
// kClusterSize or more among the cells 0 .. index. A small flood that stops at the size.
bool ClosesRegion(const Board& board, int index) {
  const CellCode colour = board[index];
  std::array<int, kClusterSize> found{index};
  int count = 1;
  for (int next = 0; next < count; ++next) {
    const int cell = found[static_cast<std::size_t>(next)];
    const int col = cell % kBoardSize;
    const int row = cell / kBoardSize;
    const std::array<int, 4> neighbours = {
        col > 0 ? cell - 1 : -1, col + 1 < kBoardSize ? cell + 1 : -1,
        row > 0 ? cell - kBoardSize : -1, row + 1 < kBoardSize ? cell + kBoardSize : -1};
    for (int n : neighbours) {
      if (n < 0 || n > index || board[n] != colour) continue;
      if (std::find(found.begin(), found.begin() + count, n) != found.begin() + count) continue;
      if (count + 1 >= kClusterSize) return true;
      found[static_cast<std::size_t>(count++)] = n;
    }
  }
  return false;
}

}  // namespace

Board RandomBoard(const RandomBoardOptions& options) {
  const int k = std::clamp(options.colours, kMinRandomColours, kMaxRandomColours);
  const auto orders = static_cast<std::uint64_t>(Factorial(k));
  SplitMix64 stream(options.seed);
  Board board;
  if (!options.no_regions) {
    for (int i = 0; i < kCellCount; ++i) board[i] = ColourOrder(stream.Next() % orders, k)[0];
    return board;
  }
  // Per cell: its order of colours and how many of them have been tried.
  std::array<std::array<CellCode, kMaxRandomColours>, kCellCount> order{};
  std::array<int, kCellCount> tried{};
  int i = 0;
  bool entering = true;
  while (i < kCellCount) {
    const auto cell = static_cast<std::size_t>(i);
    if (entering) {
      order[cell] = ColourOrder(stream.Next() % orders, k);
      tried[cell] = 0;
    }
    bool placed = false;
    while (tried[cell] < k) {
      board[i] = order[cell][static_cast<std::size_t>(tried[cell]++)];
      if (!ClosesRegion(board, i)) {
        placed = true;
        break;
      }
    }
    if (placed) {
      ++i;
      entering = true;
    } else {
      // Cell 0 alone can never close a region, so the search never goes back before it.
      assert(i > 0);
      --i;
      entering = false;
    }
  }
  return board;
}

}  // namespace plovix
