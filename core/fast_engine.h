// SPDX-License-Identifier: GPL-3.0-or-later
// The bit-parallel move engine: the same move resolution as the literal rules, on packed bit
// planes, for the search while debug mode is off.
#pragma once

#include <array>
#include <bit>
#include <cassert>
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
  using Plane = std::array<std::uint64_t, 4>;  // one bit per cell, in the layout above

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
  // CountBlocks() - SameColourPairs(): on a board whose regions hold 3 blocks or fewer (every
  // board a move has settled) the number of regions, and so at most the clicks still needed.
  int RegionsLeft() const;
  // Blocks of the colours that have 1 .. 3 blocks left. No region of such a colour can reach
  // four blocks again, so each of them is still to be clicked, one click apiece.
  int ScarceBlocks() const;
  // Pairs of blocks of one colour that a single click can make neighbours: two in one column
  // with one block of another colour between them (`gapped`: a click on it joins them), and
  // two at diagonal neighbours (`diagonal`: a click under the higher one, or on the block
  // beside the lower one, sets them side by side). What a region count cannot see: which of
  // its regions are about to grow.
  struct NearPairs {
    int gapped = 0;
    int diagonal = 0;
    friend bool operator==(const NearPairs&, const NearPairs&) = default;
  };
  NearPairs CountNearPairs() const;
  // RegionsLeft() and CountNearPairs() in one pass: the two read the same planes and the same
  // neighbours below and to the right, and the beam's ranking takes both of every child.
  struct RegionsAndNear {
    int regions = 0;
    NearPairs near;
    friend bool operator==(const RegionsAndNear&, const RegionsAndNear&) = default;
  };
  RegionsAndNear CountRegionsAndNearPairs() const;
  // What the columns and colours of a board look like, beside its regions: the colours that
  // still have a block, the empty columns, the blocks (the columns' heights added up), and the
  // tallest and the lowest non-empty column's height (a column's height is its blocks: on a
  // settled board they stand at its foot). Both heights are 0 on an empty board.
  struct Profile {
    int colours = 0;
    int empty_columns = 0;
    int blocks = 0;
    int tallest = 0;
    int lowest = 0;
    friend bool operator==(const Profile&, const Profile&) = default;
  };
  Profile ColumnProfile() const;
  // ColumnProfile().empty_columns alone, in a few operations on the words: the beam's ranking
  // takes it of every child when it is the only board term.
  int EmptyColumns() const {
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFULL, kTopBits = 0x8000800080008000ULL;
    // Per lane of four columns, how many of the four words' lanes hold a block: the top bit
    // of a lane is set when its lower 15 bits carry into it, or it is one itself.
    std::uint64_t filled = 0;
    for (std::size_t w = 0; w < 4; ++w) {
      const std::uint64_t o = occupied[w];
      filled += ((((o & kLow15) + kLow15) | o) & kTopBits) >> 15;
    }
    // The four lanes added in the top one, without carries (at most 16).
    return kBoardSize - static_cast<int>((filled * 0x0001000100010001ULL) >> 48);
  }

  // Bit c is set when (c, row) holds a block; row is 0 .. 15.
  std::uint32_t RowBlocks(int row) const { return RowOf(occupied, row); }

  // Bit (col, row) is set when (col, row) and (col, row + 1) hold blocks of one colour. On a
  // settled board a click on either gives the same board: the column keeps the same sequence
  // of colours.
  Plane SameColourBelow() const {
    constexpr std::uint64_t kBottomRow = 0x8000800080008000ULL;
    Plane below;
    for (std::size_t w = 0; w < 4; ++w) {
      const std::uint64_t o = occupied[w], h = high[w], l = low[w];
      const std::uint64_t differs = (h ^ (h >> 1)) | (l ^ (l >> 1));
      // The shift brings each lane's top bit into the lane below's bottom row: masked off.
      below[w] = o & (o >> 1) & ~differs & ~kBottomRow;
    }
    return below;
  }

  // The smallest row that holds a block, 16 on an empty board. On a compacted board every row
  // from it down holds a block.
  int TopRow() const {
    std::uint64_t any = occupied[0] | occupied[1] | occupied[2] | occupied[3];
    any |= any >> 32;
    any |= any >> 16;
    return std::countr_zero(static_cast<std::uint16_t>(any | 0x10000u));
  }

  // Bit c is set when bit (c, row) of a plane in this layout is; row is 0 .. 15.
  static std::uint32_t RowOf(const Plane& plane, int row) {
    // The multiplier gathers bits 0, 16, 32 and 48 into bits 48 .. 51 without carries.
    constexpr std::uint64_t kGather = (std::uint64_t{1} << 48) | (std::uint64_t{1} << 33) |
                                      (std::uint64_t{1} << 18) | (std::uint64_t{1} << 3);
    constexpr std::uint64_t kTopRow = 0x0001000100010001ULL;
    std::uint32_t cols = 0;
    for (std::size_t w = 0; w < 4; ++w) {
      const std::uint64_t bits = (plane[w] >> row) & kTopRow;
      cols |= static_cast<std::uint32_t>(((bits * kGather) >> 48) & 0xF) << (4 * w);
    }
    return cols;
  }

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

// The splitmix64 finaliser: spreads every input bit over the whole word, for board hashes.
constexpr std::uint64_t Mix64(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

// True when every cell is 'a' .. 'd' or '?': the only boards the packed form can hold. The
// literal rules accept any byte as a block; a caller holding another board must use them.
bool IsPackable(const Board& board);

// The board in packed form. Requires IsPackable(board) (asserted).
PackedBoard Pack(const Board& board);
Board Unpack(const PackedBoard& packed);

// Which instructions resolve a move. Every path gives identical boards; they differ only in
// speed and in the processors that run them. kPlain uses 64-bit integer operations only and
// runs on any x86-64 processor. kBmi2 lets columns fall with the BMI2 bit-extract and
// bit-deposit instructions, fast on Intel and on AMD from Zen 3 but microcoded and slow on
// earlier AMD processors. kAvx2 finds clusters and lets columns fall on whole 256-bit planes,
// every column at once; kAvx2Bmi2 lets them fall by PEXT/PDEP instead. On a settled board
// (PlayOnSettled and the others) both fall on whole planes alike: after a click or a cluster
// has emptied cells of a compacted board, each column closes its runs of emptied cells. Both
// AVX2 paths need BMI2 present (every AVX2 processor has it; the compiler may use its other
// instructions there).
// kAvx512 is kAvx2Bmi2 with AVX-512 (VL, BW, BITALG and VPOPCNTDQ) on the same 256-bit planes:
// bit counts in one instruction, three-input logic, each column shifted by its own count.
enum class EnginePath { kAuto, kPlain, kBmi2, kAvx2, kAvx2Bmi2, kAvx512 };

// True when this processor can run `path` (kAuto and kPlain always).
bool EnginePathSupported(EnginePath path);

// The path kAuto stands for on this processor: AVX-512 where present and PEXT fast (every
// processor with these AVX-512 extensions has fast PEXT), else AVX2 where present, BMI2 where
// present and fast.
EnginePath AutoEnginePath();

std::string_view EnginePathName(EnginePath path);

// The versions of the board counts (PackedBoard::RegionsLeft, ScarceBlocks, CountNearPairs,
// CountRegionsAndNearPairs, ColumnProfile): every one gives the same counts. The counts take the
// fastest this processor runs; the others are reachable here so that a test can hold each to the
// same counts, whichever processor it runs on. kAvx2 has its own RegionsLeft, CountNearPairs,
// CountRegionsAndNearPairs and ColumnProfile; ScarceBlocks is kPopcnt's there, and
// ColumnProfile is kPortable's on kPopcnt. kAvx512 is kAvx2's code with the instructions of
// EnginePath::kAvx512, and kAvx2's ColumnProfile.
enum class CountPath { kPortable, kPopcnt, kAvx2, kAvx512 };
bool CountPathSupported(CountPath path);
struct BoardCounts {
  int regions = 0;
  int scarce = 0;
  PackedBoard::NearPairs near;
  PackedBoard::RegionsAndNear fused;  // by the path's own one-pass count
  PackedBoard::Profile profile;
  friend bool operator==(const BoardCounts&, const BoardCounts&) = default;
};
// Requires CountPathSupported(path) (asserted).
BoardCounts CountOn(CountPath path, const PackedBoard& board);

// The search's move, exact for every packed board: compacted or not, with clusters already
// present or not. A move on an empty cell changes nothing; otherwise the cell is emptied and,
// as in the literal cascade, the whole board falls, every cluster present is emptied, and
// both repeat until a pass empties nothing. Debug displays are never shown: the search uses
// LiteralEngine while debug mode is on. Stateless apart from the chosen path; one engine may
// serve several threads.
class FastEngine {
 public:
  using State = PackedBoard;

  // Requires EnginePathSupported(path) (asserted); kAuto picks AutoEnginePath().
  explicit FastEngine(EnginePath path = EnginePath::kAuto);

  State Load(const Board& board) const { return Pack(board); }
  Board Store(const State& state) const { return Unpack(state); }
  bool IsBlock(const State& state, int col, int row) const { return state.IsBlock(col, row); }
  // Bit c set when (c, row) holds a block: lets the look-ahead skip a row's empty cells.
  std::uint32_t RowBlocks(const State& state, int row) const { return state.RowBlocks(row); }
  // Bit c of RepeatRow(SameColourBelow(s), row) set when (c, row) and (c, row + 1) hold blocks
  // of one colour: on a settled board the look-ahead may reuse what the click below gave.
  using Repeats = PackedBoard::Plane;
  Repeats SameColourBelow(const State& state) const { return state.SameColourBelow(); }
  std::uint32_t RepeatRow(const Repeats& repeats, int row) const {
    return PackedBoard::RowOf(repeats, row);
  }
  // RowBlocks without the repeats.
  std::uint32_t FreshRow(const State& state, const Repeats& repeats, int row) const {
    const Repeats fresh = {state.occupied[0] & ~repeats[0], state.occupied[1] & ~repeats[1],
                           state.occupied[2] & ~repeats[2], state.occupied[3] & ~repeats[3]};
    return PackedBoard::RowOf(fresh, row);
  }
  // The smallest row that holds a block (16 when none): the rows above it need no visit.
  int TopRow(const State& state) const { return state.TopRow(); }
  void SimulateMove(State& state, int col, int row) const;
  // The move at the block (col, row) of a settled board `from` (every column compacted, no
  // cluster present: any board that a move on a block has just produced), written into `to`;
  // returns the blocks removed, so that the look-ahead need not count them. `from` is not
  // changed; `to` may not alias it. Exact only on settled boards: the look-ahead's children,
  // never a snapshot, which may hold holes and clusters.
  // Inline: the beam and the look-ahead call it for every child they make.
  int PlayOnSettled(const State& from, State& to, int col, int row) const {
    assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize && from.IsBlock(col, row));
    return settled_move_(from, to, col, row);
  }
  // PlayOnSettled's count alone, for the moves whose board nobody looks at: the last level.
  int RemovedOnSettled(const State& from, int col, int row) const {
    assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize && from.IsBlock(col, row));
    return settled_count_(from, col, row);
  }
  // PlayOnSettled, returning the regions and near pairs of the board it gives (as
  // to.CountRegionsAndNearPairs()) instead of the blocks removed: on the vector paths from the
  // same-colour neighbours that the move's last search for clusters found, with the board
  // still in registers. The beam scores every child it makes by them.
  PackedBoard::RegionsAndNear PlayOnSettledAndCount(const State& from, State& to, int col,
                                                    int row) const {
    assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize && from.IsBlock(col, row));
    return settled_counted_(from, to, col, row);
  }
  // PlayOnSettled, returning the regions of the board it gives (as to.RegionsLeft()), counted
  // as PlayOnSettledAndCount counts them.
  int PlayOnSettledAndCountRegions(const State& from, State& to, int col, int row) const {
    assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize && from.IsBlock(col, row));
    return settled_regions_(from, to, col, row);
  }
  int CountBlocks(const State& state) const { return state.CountBlocks(); }

  EnginePath path() const { return path_; }

 private:
  EnginePath path_;
  void (*move_)(PackedBoard&, int col, int row);
  int (*settled_move_)(const PackedBoard& from, PackedBoard& to, int col, int row);
  int (*settled_count_)(const PackedBoard& from, int col, int row);
  PackedBoard::RegionsAndNear (*settled_counted_)(const PackedBoard& from, PackedBoard& to, int col,
                                                  int row);
  int (*settled_regions_)(const PackedBoard& from, PackedBoard& to, int col, int row);
};

static_assert(MoveEngine<FastEngine>);

}  // namespace plovix
