// The bit-parallel move engine: the same move resolution as the literal rules, on packed bit
// planes, for the search while debug mode is off.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/board.h"
#include "core/move_engine.h"

namespace plovix {

// A board as three 256-bit planes of four 64-bit words each, column-major: word w holds
// columns 4w .. 4w+3, and cell (col, row) is bit 16 * (col % 4) + row of word col / 4, so that
// every column is one 16-bit lane with row 0 (the top) in its lowest bit. `occupied` marks the
// blocks; `high` and `low` give a block's colour as two bits ('a' 00, 'b' 01, 'c' 10, 'd' 11)
// and are 0 on empty cells, so that equal boards have equal planes.
struct PackedBoard {
  std::array<std::uint64_t, 4> occupied{};
  std::array<std::uint64_t, 4> high{};
  std::array<std::uint64_t, 4> low{};

  friend bool operator==(const PackedBoard&, const PackedBoard&) = default;

  bool IsBlock(int col, int row) const {
    return ((occupied[static_cast<std::size_t>(col >> 2)] >> Bit(col, row)) & 1u) != 0;
  }
  // 'a' .. 'd' for a block, '?' for an empty cell.
  CellCode At(int col, int row) const;

  // Number of blocks, 0 .. 256.
  int CountBlocks() const;

  // Number of unordered pairs of edge neighbours that hold blocks of one colour. On a board
  // whose regions all hold 3 blocks or fewer, the number of regions is CountBlocks() minus it.
  int SameColourPairs() const;

  // Bit c is set when (c, row) holds a block; row is 0 .. 15.
  std::uint32_t RowBlocks(int row) const;

  // Calls visit(col, row) for every block, rows from the bottom (15) up and, within a row,
  // columns left to right: the order in which the look-ahead tries its moves.
  template <class Visit>
  void ForEachBlockBottomUp(Visit&& visit) const {
    for (int row = kBoardSize - 1; row >= 0; --row) {
      for (std::uint32_t cols = RowBlocks(row); cols != 0; cols &= cols - 1)
        visit(__builtin_ctz(cols), row);
    }
  }

  // A well-mixed 64-bit hash of the whole board; equal boards have equal hashes.
  std::uint64_t Hash() const;

  static constexpr int Bit(int col, int row) { return 16 * (col & 3) + row; }
};

// True when every cell is 'a' .. 'd' or '?': the only boards the packed form can hold. The
// literal rules accept any byte as a block; a caller holding another board must use them.
bool IsPackable(const Board& board);

// The board in packed form. Requires IsPackable(board) (asserted).
PackedBoard Pack(const Board& board);
Board Unpack(const PackedBoard& packed);

// Which code lets the blocks fall. Both give identical boards; they differ only in speed.
// kPext compacts a column with the BMI2 bit-extract and bit-deposit instructions, fast on
// Intel and on AMD from Zen 3 but microcoded and slow on earlier AMD processors; kPlain is a
// shift per hole and runs on any x86-64 processor.
enum class GravityPath { kAuto, kPlain, kPext };

// True when this processor can run `path` (kAuto and kPlain always).
bool GravitySupported(GravityPath path);

// The path kAuto stands for on this processor: kPext where BMI2 is present and fast, else
// kPlain.
GravityPath AutoGravityPath();

std::string_view GravityPathName(GravityPath path);

// The search's move, exact for every packed board: compacted or not, with clusters already
// present or not. A move on an empty cell changes nothing; otherwise the cell is emptied and,
// as in the literal cascade, the whole board falls, every cluster present is emptied, and
// both repeat until a pass empties nothing. Debug displays are never shown: the search uses
// LiteralEngine while debug mode is on. Stateless apart from the chosen path; one engine may
// serve several threads.
class FastEngine {
 public:
  using State = PackedBoard;

  // Requires GravitySupported(path) (asserted); kAuto picks AutoGravityPath().
  explicit FastEngine(GravityPath path = GravityPath::kAuto);

  State Load(const Board& board) const { return Pack(board); }
  Board Store(const State& state) const { return Unpack(state); }
  bool IsBlock(const State& state, int col, int row) const { return state.IsBlock(col, row); }
  void SimulateMove(State& state, int col, int row) const;
  int CountBlocks(const State& state) const { return state.CountBlocks(); }

  GravityPath path() const { return path_; }

 private:
  GravityPath path_;
};

static_assert(MoveEngine<FastEngine>);

}  // namespace plovix
