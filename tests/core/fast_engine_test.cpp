// SPDX-License-Identifier: GPL-3.0-or-later
// The bit-parallel engine against the literal rules, on seeded boards of every kind the search
// can meet, for each gravity path this processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/fast_engine.h"
#include "core/rules.h"
#include "tests/support/board_builder.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::EmptyBoard;

CellCode RandomColour(std::mt19937& rng) {
  return kColours[std::uniform_int_distribution<std::size_t>(0, 3)(rng)];
}

int RandomInt(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A full board from a random accepted start sequence.
Board AcceptedStart(std::mt19937& rng) {
  for (;;) {
    std::string seq;
    for (int k = 0; k < 4; ++k) seq.push_back(RandomColour(rng));
    Board board = TemplateWithSequence(seq);
    if (!HasCluster(board)) return board;
  }
}

// A random block of the board, or (-1, -1) when it is empty.
std::pair<int, int> RandomBlock(const Board& board, std::mt19937& rng) {
  std::vector<int> blocks;
  for (int i = 0; i < kCellCount; ++i) {
    if (board[i] != kEmpty) blocks.push_back(i);
  }
  if (blocks.empty()) return {-1, -1};
  const int i =
      blocks[static_cast<std::size_t>(RandomInt(rng, 0, static_cast<int>(blocks.size()) - 1))];
  return {i % kBoardSize, i / kBoardSize};
}

// A settled game board: an accepted start followed by `moves` random moves.
Board PlayedBoard(std::mt19937& rng, int moves) {
  Board board = AcceptedStart(rng);
  Resolution literal;
  for (int m = 0; m < moves; ++m) {
    const auto [col, row] = RandomBlock(board, rng);
    if (col < 0) break;
    literal.SimulateMove(board, col, row);
  }
  return board;
}

// Each cell a block of a random colour with probability `density`; nothing falls.
Board Scattered(std::mt19937& rng, double density) {
  Board board = EmptyBoard();
  std::bernoulli_distribution block(density);
  for (CellCode& cell : board.cells) {
    if (block(rng)) cell = RandomColour(rng);
  }
  return board;
}

// Compacted columns of random heights and random colours: clusters are usually present.
Board SettledRandom(std::mt19937& rng) {
  Board board = EmptyBoard();
  for (int col = 0; col < kBoardSize; ++col) {
    const int height = RandomInt(rng, 0, kBoardSize);
    for (int row = kBoardSize - height; row < kBoardSize; ++row)
      board.at(col, row) = RandomColour(rng);
  }
  return board;
}

// Boards of one kind; each is played for up to `moves` moves (kCellCount: to the end).
struct Family {
  const char* name;
  int boards;
  int moves;
  std::function<Board(std::mt19937&)> make;
};

const Family kFamilies[] = {
    {"game from an accepted start", 60, kCellCount, AcceptedStart},
    {"mid-game board with holes punched", 150, 12,
     [](std::mt19937& rng) {
       Board board = PlayedBoard(rng, RandomInt(rng, 0, 40));
       for (int k = RandomInt(rng, 1, 20); k > 0; --k)
         board[RandomInt(rng, 0, kCellCount - 1)] = kEmpty;
       return board;
     }},
    {"start layout with 0 to 3 picks", 100, 12,
     [](std::mt19937& rng) {
       Board board = StartTemplate;
       for (int k = RandomInt(rng, 0, 3), i = 0; i < k; ++i)
         board[kStartSequenceCells[static_cast<std::size_t>(i)]] = RandomColour(rng);
       return board;
     }},
    {"sparse scattered blocks", 150, 12,
     [](std::mt19937& rng) {
       return Scattered(rng, std::uniform_real_distribution<>(0.05, 0.5)(rng));
     }},
    {"dense scattered blocks", 100, 12,
     [](std::mt19937& rng) {
       return Scattered(rng, std::uniform_real_distribution<>(0.5, 0.95)(rng));
     }},
    {"settled columns with clusters present", 150, 12, SettledRandom},
    {"full random board", 100, 12, [](std::mt19937& rng) { return Scattered(rng, 1.0); }},
};

class FastEngineTest : public ::testing::TestWithParam<EnginePath> {
 protected:
  void SetUp() override {
    if (!EnginePathSupported(GetParam())) GTEST_SKIP() << "this processor cannot run this path";
  }
};

// Plays the same cells on both engines and compares every cell after each move; once the
// board is settled, also the look-ahead's move from one board into another. A quarter
// of the cells tried are drawn from the whole board, so empty cells are tried too.
void PlayBoth(const FastEngine& fast, Board board, std::mt19937& rng, int max_moves) {
  Resolution literal;
  PackedBoard packed = fast.Load(board);
  bool settled = false;  // compacted with no cluster: true once a move on a block has run
  for (int m = 0; m < max_moves; ++m) {
    auto [col, row] = RandomBlock(board, rng);
    if (col < 0) break;
    if (RandomInt(rng, 0, 3) == 0) {
      col = RandomInt(rng, 0, kBoardSize - 1);
      row = RandomInt(rng, 0, kBoardSize - 1);
    }
    SCOPED_TRACE("move " + std::to_string(m) + " at column " + std::to_string(col) + ", row " +
                 std::to_string(row) + " on\n" + BoardToText(board));
    const Board before = board;
    literal.SimulateMove(board, col, row);
    if (settled && before.at(col, row) != kEmpty) {
      // The look-ahead's move on the board a move on a block has just produced: the same
      // board, with the blocks it removed counted, and its own board left as it was.
      const PackedBoard from = packed;
      PackedBoard to;
      const int removed = fast.PlayOnSettled(from, to, col, row);
      ASSERT_EQ(BoardToText(fast.Store(to)), BoardToText(board)) << "settled move";
      ASSERT_EQ(removed, CountBlocks(before) - CountBlocks(board)) << "settled move";
      ASSERT_EQ(fast.RemovedOnSettled(from, col, row), removed) << "settled count";
      // The same move counted as it is played: the board, and its counts as a count of it.
      PackedBoard counted;
      const PackedBoard::RegionsAndNear counts =
          fast.PlayOnSettledAndCount(from, counted, col, row);
      ASSERT_EQ(counted, to) << "settled move counted";
      ASSERT_EQ(counts, CountOn(CountPath::kPortable, to).fused) << "settled move counted";
      PackedBoard regions_counted;
      ASSERT_EQ(fast.PlayOnSettledAndCountRegions(from, regions_counted, col, row),
                CountOn(CountPath::kPortable, to).regions)
          << "settled move, regions counted";
      ASSERT_EQ(regions_counted, to) << "settled move, regions counted";
      ASSERT_EQ(from, packed);
      // What the look-ahead treats alike: a block on one of its colour plays as the one below.
      const PackedBoard::Plane below = from.SameColourBelow();
      if (((PackedBoard::RowOf(below, row) >> col) & 1u) != 0) {
        PackedBoard twin;
        ASSERT_EQ(fast.PlayOnSettled(from, twin, col, row + 1), removed) << "click below";
        ASSERT_EQ(twin, to) << "click below";
      }
    }
    fast.SimulateMove(packed, col, row);
    ASSERT_EQ(BoardToText(fast.Store(packed)), BoardToText(board));
    ASSERT_EQ(fast.CountBlocks(packed), CountBlocks(board));
    if (before.at(col, row) != kEmpty) settled = true;
  }
}

TEST_P(FastEngineTest, GivesTheLiteralBoardAfterEveryMove) {
  const FastEngine fast(GetParam());
  std::uint32_t seed = 20240601;
  for (const Family& family : kFamilies) {
    for (int i = 0; i < family.boards; ++i, ++seed) {
      SCOPED_TRACE(std::string(family.name) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      PlayBoth(fast, family.make(rng), rng, family.moves);
      if (HasFatalFailure()) return;
    }
  }
}

// Small boards that pin the neighbour rules at the seams of the packed layout: the ends of a
// column's lane, the words that hold four columns each, and the row ends.
TEST_P(FastEngineTest, NeighboursAcrossTheSeamsOfTheLayout) {
  struct Case {
    const char* name;
    Board board;
    int col, row;
    int blocks_after;
  };
  Board lane_end = EmptyBoard();  // (2, 15) and (3, 0) are consecutive bits, not neighbours
  for (int row = 0; row < kBoardSize; ++row) lane_end.at(3, row) = row < 2 ? 'a' : "bc"[row % 2];
  lane_end.at(2, 15) = 'a';
  lane_end.at(2, 14) = 'a';
  lane_end.at(0, 15) = 'd';
  // (15, 14) and (0, 15) are consecutive cells, not neighbours.
  const Board row_end = BottomRows({"a????b?????????a", "???????????????a", "???????????????a"});
  const Case cases[] = {
      {"cluster present across columns 3 and 4", BottomRows({"d??aa", "c??aa"}), 0, 15, 1},
      {"fall completes a row across columns 7 and 8", BottomRows({"??????aaba", "????????a"}), 8,
       15, 0},
      {"fall joins columns 11 and 12",
       BottomRows({"???????????aa", "???????????ab", "????????????a"}), 12, 14, 0},
      {"column end is not next to the next column's top", lane_end, 0, 15, 18},
      {"column 15 is not next to column 0", row_end, 5, 15, 4},
      {"empty cell: nothing falls", BottomRows({"a?", "b", "c", "?", "d"}), 1, 15, 4},
  };
  const FastEngine fast(GetParam());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board literal_board = c.board;
    Resolution().SimulateMove(literal_board, c.col, c.row);
    PackedBoard packed = fast.Load(c.board);
    fast.SimulateMove(packed, c.col, c.row);
    EXPECT_EQ(BoardToText(fast.Store(packed)), BoardToText(literal_board));
    EXPECT_EQ(fast.CountBlocks(packed), c.blocks_after);
  }
}

// Settled boards where one click makes clusters of the shapes the move treats apart: a run in
// one column with blocks above it to fall, a cluster around a block of another colour (two runs
// of one column emptied at once), a line whose ends are one step from the blocks with two
// same-colour neighbours, and a cascade whose fall makes a second cluster.
TEST_P(FastEngineTest, SettledMovesEmptyClustersOfEveryShape) {
  struct Case {
    const char* name;
    Board board;
    int col, row;
    int removed;
  };
  const Case cases[] = {
      {"a run of four in a column, two blocks above it",
       BottomRows({"a", "a", "b", "a", "a", "c", "d"}), 0, 13, 5},
      {"a run at the foot of a full column, twelve above it",
       BottomRows(
           {"aa", "a", "b", "a", "c", "d", "c", "d", "c", "d", "c", "d", "c", "d", "c", "d"}),
       0, 13, 5},
      {"a cluster around a block of another colour", BottomRows({"aa", "bc", "aa", "da"}), 1, 14,
       6},
      {"a line of seven, its ends one step from the rest", BottomRows({"aaabaaa", "???a", "???c"}),
       3, 15, 8},
      {"a T of four", BottomRows({"cab", "aba", "?a"}), 1, 14, 5},
      {"a cross of five", BottomRows({"cab", "aba", "?a", "?a"}), 1, 14, 6},
      {"two rows of four at once", BottomRows({"acaa", "babb", "?b"}), 1, 15, 9},
      {"the fall makes a second cluster", BottomRows({"bb", "aa", "ac", "c", "a", "b", "b"}), 0, 12,
       9},
  };
  const FastEngine fast(GetParam());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(HasCluster(c.board));
    Board literal_board = c.board;
    Resolution().SimulateMove(literal_board, c.col, c.row);
    const PackedBoard from = fast.Load(c.board);
    PackedBoard to;
    EXPECT_EQ(fast.PlayOnSettled(from, to, c.col, c.row), c.removed);
    EXPECT_EQ(CountBlocks(c.board) - CountBlocks(literal_board), c.removed);
    EXPECT_EQ(BoardToText(fast.Store(to)), BoardToText(literal_board));
    EXPECT_EQ(fast.RemovedOnSettled(from, c.col, c.row), c.removed);
    PackedBoard counted;
    EXPECT_EQ(fast.PlayOnSettledAndCount(from, counted, c.col, c.row),
              CountOn(CountPath::kPortable, to).fused);
    EXPECT_EQ(counted, to);
    EXPECT_EQ(fast.PlayOnSettledAndCountRegions(from, counted, c.col, c.row),
              CountOn(CountPath::kPortable, to).regions);
    EXPECT_EQ(counted, to);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastEngineTest,
                         ::testing::Values(EnginePath::kPlain, EnginePath::kBmi2, EnginePath::kAvx2,
                                           EnginePath::kAvx2Bmi2, EnginePath::kAvx512),
                         [](const ::testing::TestParamInfo<EnginePath>& param_info) {
                           return std::string(EnginePathName(param_info.param));
                         });

TEST(FastEngine, AutoPathRunsHere) {
  EXPECT_NE(AutoEnginePath(), EnginePath::kAuto);
  EXPECT_TRUE(EnginePathSupported(AutoEnginePath()));
  EXPECT_EQ(FastEngine().path(), AutoEnginePath());
}

#if defined(PLOVIX_NO_X86_PATHS) || !(defined(__x86_64__) || defined(__i386__))
// Built as for another processor: the dispatch may pick nothing but the portable versions,
// which the tests above then hold to the literal rules.
TEST(FastEngine, OnlyThePortablePathsExistWithoutX86) {
  EXPECT_EQ(AutoEnginePath(), EnginePath::kPlain);
  for (EnginePath path :
       {EnginePath::kBmi2, EnginePath::kAvx2, EnginePath::kAvx2Bmi2, EnginePath::kAvx512})
    EXPECT_FALSE(EnginePathSupported(path)) << EnginePathName(path);
  EXPECT_TRUE(CountPathSupported(CountPath::kPortable));
  EXPECT_FALSE(CountPathSupported(CountPath::kPopcnt));
  EXPECT_FALSE(CountPathSupported(CountPath::kAvx2));
}
#endif

TEST(PackedBoard, RoundTripsAndReadsEveryCell) {
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    const Board board = Scattered(rng, i / 49.0);
    const PackedBoard packed = Pack(board);
    EXPECT_EQ(Unpack(packed), board);
    for (int row = 0; row < kBoardSize; ++row) {
      std::uint32_t expected_row = 0;
      for (int col = 0; col < kBoardSize; ++col) {
        EXPECT_EQ(packed.At(col, row), board.at(col, row));
        EXPECT_EQ(packed.IsBlock(col, row), board.at(col, row) != kEmpty);
        if (board.at(col, row) != kEmpty) expected_row |= 1u << col;
      }
      EXPECT_EQ(packed.RowBlocks(row), expected_row) << "row " << row;
    }
    EXPECT_EQ(packed.CountBlocks(), CountBlocks(board));
  }
}

TEST(PackedBoard, AcceptsOnlyTheFourColoursAndEmpty) {
  Board board = StartTemplate;
  EXPECT_TRUE(IsPackable(board));
  for (CellCode odd : {'e', '`', 'A', '\0', ' '}) {
    board[100] = odd;
    EXPECT_FALSE(IsPackable(board)) << static_cast<int>(odd);
  }
}

TEST(PackedBoard, VisitsBlocksBottomRowFirstThenLeftToRight) {
  const PackedBoard packed = Pack(BottomRows({"?a?b", "c??d", "???????????????a"}));
  std::vector<std::pair<int, int>> visited;
  packed.ForEachBlockBottomUp([&](int col, int row) { visited.emplace_back(col, row); });
  const std::vector<std::pair<int, int>> expected = {{1, 15}, {3, 15}, {0, 14}, {3, 14}, {15, 13}};
  EXPECT_EQ(visited, expected);
}

// The pairs of edge neighbours of one colour counted cell by cell.
int SameColourPairsOneByOne(const Board& board) {
  int pairs = 0;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const CellCode code = board.at(col, row);
      if (code == kEmpty) continue;
      pairs += (col + 1 < kBoardSize && board.at(col + 1, row) == code) ? 1 : 0;
      pairs += (row + 1 < kBoardSize && board.at(col, row + 1) == code) ? 1 : 0;
    }
  }
  return pairs;
}

TEST(PackedBoard, CountsSameColourNeighbourPairs) {
  // Regions: "aaa" (2 pairs), "bb" vertical (1), lone c, "dd" split by the row end (0).
  EXPECT_EQ(Pack(BottomRows({"aaab", "c??b???????????d", "d"})).SameColourPairs(), 3);
  // On the start layout: 252 blocks in 163 regions, none above three blocks.
  EXPECT_EQ(Pack(StartTemplate).CountBlocks() - Pack(StartTemplate).SameColourPairs(), 163);
  // Every neighbour pair of one colour: the most pairs a byte of the planes can start.
  Board one_colour = EmptyBoard();
  for (CellCode& cell : one_colour.cells) cell = 'c';
  EXPECT_EQ(Pack(one_colour).SameColourPairs(), 2 * kBoardSize * (kBoardSize - 1));
  std::mt19937 rng(11);
  for (int i = 0; i < 60; ++i) {
    const Board board = Scattered(rng, i < 30 ? 0.7 : 1.0);
    EXPECT_EQ(Pack(board).SameColourPairs(), SameColourPairsOneByOne(board));
  }
}

TEST(PackedBoard, CountsTheBlocksOfColoursWithFewerThanFourLeft) {
  const struct {
    Board board;
    int scarce;
  } cases[] = {
      {BottomRows({}), 0},
      {BottomRows({"a"}), 1},
      {BottomRows({"aaa", "bbbb"}), 3},            // four of a colour are not scarce, even apart
      {BottomRows({"a?a?a", "b?c", "dd"}), 7},     // apart or joined, every colour counts
      {BottomRows({"abcd", "abcd", "abcd"}), 12},  // the most there can be
      {BottomRows({"abcd", "abcd", "abcd", "a"}), 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pack(c.board).ScarceBlocks(), c.scarce) << BoardToText(c.board);
  }
  EXPECT_EQ(Pack(StartTemplate).ScarceBlocks(), 0);
}

// The near pairs counted cell by cell: (col, row) with the cell two below (the one between
// holding another colour) and with the diagonal neighbours on its right.
PackedBoard::NearPairs NearPairsOneByOne(const Board& board) {
  PackedBoard::NearPairs n;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const CellCode code = board.at(col, row);
      if (code == kEmpty) continue;
      if (row + 2 < kBoardSize && board.at(col, row + 2) == code &&
          board.at(col, row + 1) != kEmpty && board.at(col, row + 1) != code) {
        ++n.gapped;
      }
      if (col + 1 == kBoardSize) continue;
      n.diagonal += (row + 1 < kBoardSize && board.at(col + 1, row + 1) == code) ? 1 : 0;
      n.diagonal += (row > 0 && board.at(col + 1, row - 1) == code) ? 1 : 0;
    }
  }
  return n;
}

TEST(PackedBoard, CountsThePairsOfOneColourThatOneClickCanJoin) {
  const struct {
    Board board;
    int gapped, diagonal;
  } cases[] = {
      {BottomRows({}), 0, 0},
      {BottomRows({"a", "b", "a"}), 1, 0},            // a click on the b joins the two a
      {BottomRows({"a", "a", "a"}), 0, 0},            // already one region
      {BottomRows({"a", "?", "a"}), 0, 0},            // not a settled column: nothing between
      {BottomRows({"ab", "ba"}), 0, 2},               // both diagonals
      {BottomRows({"a", "b", "a", "b"}), 2, 0},       // a and b both, overlapping
      {BottomRows({"???a", "????a"}), 0, 1},          // across the words' border (columns 3 and 4)
      {BottomRows({"???????????????a", "a"}), 0, 0},  // a row's end is no neighbour
  };
  // Every version, alone and with the regions in one pass, and the one the counts take here.
  const auto expect_counts = [](const Board& board, const PackedBoard::NearPairs& near) {
    const PackedBoard packed = Pack(board);
    const PackedBoard::RegionsAndNear both = {CountBlocks(board) - SameColourPairsOneByOne(board),
                                              near};
    EXPECT_EQ(packed.CountNearPairs(), near) << BoardToText(board);
    EXPECT_EQ(packed.CountRegionsAndNearPairs(), both) << BoardToText(board);
    for (const CountPath path :
         {CountPath::kPortable, CountPath::kPopcnt, CountPath::kAvx2, CountPath::kAvx512}) {
      if (!CountPathSupported(path)) continue;
      const BoardCounts counts = CountOn(path, packed);
      EXPECT_EQ(counts.near, near) << static_cast<int>(path) << BoardToText(board);
      EXPECT_EQ(counts.fused, both) << static_cast<int>(path) << BoardToText(board);
    }
  };
  for (const auto& c : cases) expect_counts(c.board, {c.gapped, c.diagonal});
  std::mt19937 rng(13);
  for (int i = 0; i < 30; ++i) {
    const Board board = Scattered(rng, 0.8);
    expect_counts(board, NearPairsOneByOne(board));
  }
  // The top and bottom rows of every column, where the shifts cross lanes.
  Board full = EmptyBoard();
  for (int cell = 0; cell < kCellCount; ++cell) full[cell] = kColours[(cell * 7 / 3) % 4];
  expect_counts(full, NearPairsOneByOne(full));
  // The most of each a byte of the planes can hold, where one-pass sums share their fields.
  Board one_colour = EmptyBoard();
  for (CellCode& cell : one_colour.cells) cell = 'b';
  expect_counts(one_colour, NearPairsOneByOne(one_colour));
  Board checkered = EmptyBoard();
  for (int cell = 0; cell < kCellCount; ++cell)
    checkered[cell] = kColours[(cell % kBoardSize + cell / kBoardSize) % 2];
  expect_counts(checkered, NearPairsOneByOne(checkered));
}

// The profile read cell by cell: each column's blocks, each colour's presence.
PackedBoard::Profile ProfileOneByOne(const Board& board) {
  PackedBoard::Profile p;
  bool present[4] = {false, false, false, false};
  int lowest = 0;
  for (int col = 0; col < kBoardSize; ++col) {
    int height = 0;
    for (int row = 0; row < kBoardSize; ++row) {
      const CellCode code = board.at(col, row);
      if (code == kEmpty) continue;
      ++height;
      present[code - 'a'] = true;
    }
    p.blocks += height;
    p.tallest = std::max(p.tallest, height);
    if (height == 0) ++p.empty_columns;
    if (height != 0 && (lowest == 0 || height < lowest)) lowest = height;
  }
  for (bool b : present) p.colours += b ? 1 : 0;
  p.lowest = lowest;
  return p;
}

TEST(PackedBoard, ProfilesTheColumnsAndColours) {
  const struct {
    Board board;
    PackedBoard::Profile profile;  // colours, empty columns, blocks, tallest, lowest
  } cases[] = {
      {BottomRows({}), {0, 16, 0, 0, 0}},
      {BottomRows({"a"}), {1, 15, 1, 1, 1}},
      {BottomRows({"ab", "c", "d"}), {4, 14, 4, 3, 1}},
      {BottomRows({"???a", "????b"}), {2, 14, 2, 1, 1}},  // columns 3 and 4: two words
      {BottomRows({"aaaaaaaaaaaaaaaa"}), {1, 0, 16, 1, 1}},
      {BottomRows({"???????????????d", "???????????????d"}), {1, 15, 2, 2, 2}},  // the last lane
      // A block in a lane's top bit alone (row 15) and in its lowest alone (row 0).
      {BottomRows({"a?b", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "?c"}),
       {3, 13, 3, 1, 1}},
  };
  // Every version, and the one the counts take here.
  const auto expect_profile = [](const Board& board, const PackedBoard::Profile& profile) {
    const PackedBoard packed = Pack(board);
    EXPECT_EQ(packed.ColumnProfile(), profile) << BoardToText(board);
    EXPECT_EQ(packed.EmptyColumns(), profile.empty_columns) << BoardToText(board);
    for (const CountPath path : {CountPath::kPortable, CountPath::kPopcnt, CountPath::kAvx2}) {
      if (!CountPathSupported(path)) continue;
      EXPECT_EQ(CountOn(path, packed).profile, profile)
          << static_cast<int>(path) << BoardToText(board);
    }
  };
  for (const auto& c : cases) {
    expect_profile(c.board, c.profile);
    EXPECT_EQ(ProfileOneByOne(c.board), c.profile) << BoardToText(c.board);
  }
  // A full column of 16 in every lane, where a lane's count fills its byte.
  Board full = EmptyBoard();
  for (int cell = 0; cell < kCellCount; ++cell) full[cell] = kColours[(cell * 7 / 3) % 4];
  expect_profile(full, {4, 0, 256, 16, 16});
  std::mt19937 rng(19);
  for (int i = 0; i < 40; ++i) {
    const Board board = Scattered(rng, 0.05 + 0.95 * (i % 10) / 9.0);
    expect_profile(board, ProfileOneByOne(board));
  }
  for (int i = 0; i < 20; ++i) {
    const Board board = PlayedBoard(rng, RandomInt(rng, 0, 60));
    expect_profile(board, ProfileOneByOne(board));
  }
}

TEST(PackedBoard, EveryVersionOfTheCountsCountsAlike) {
  // The counts take the fastest version the processor runs, so the others are held to the
  // portable one here: full boards, the start layout, scattered boards of every density.
  std::vector<Board> boards = {StartTemplate, EmptyBoard()};
  std::mt19937 rng(17);
  for (int i = 0; i < 40; ++i) boards.push_back(Scattered(rng, 0.1 + 0.9 * (i % 10) / 9.0));
  for (const Board& board : boards) {
    const PackedBoard packed = Pack(board);
    const BoardCounts portable = CountOn(CountPath::kPortable, packed);
    EXPECT_EQ(portable.fused, (PackedBoard::RegionsAndNear{portable.regions, portable.near}))
        << BoardToText(board);
    EXPECT_EQ(portable,
              (BoardCounts{packed.RegionsLeft(), packed.ScarceBlocks(), packed.CountNearPairs(),
                           packed.CountRegionsAndNearPairs(), packed.ColumnProfile()}))
        << BoardToText(board);
    for (const CountPath path : {CountPath::kPopcnt, CountPath::kAvx2, CountPath::kAvx512}) {
      if (!CountPathSupported(path)) continue;
      EXPECT_EQ(CountOn(path, packed), portable) << static_cast<int>(path) << BoardToText(board);
    }
  }
}

TEST(PackedBoard, EqualBoardsHashEquallyAndOneCellChangesTheHash) {
  std::mt19937 rng(5);
  std::unordered_set<std::uint64_t> hashes;
  std::unordered_set<std::string> boards;
  for (int i = 0; i < 200; ++i) {
    Board board = Scattered(rng, 0.6);
    EXPECT_EQ(Pack(board).Hash(), Pack(Board(board)).Hash());
    hashes.insert(Pack(board).Hash());
    boards.insert(BoardToText(board));
    for (CellCode code : {'?', 'a', 'b', 'c', 'd'}) {
      const int cell = RandomInt(rng, 0, kCellCount - 1);
      if (board[cell] == code) continue;
      board[cell] = code;
      hashes.insert(Pack(board).Hash());
      boards.insert(BoardToText(board));
    }
  }
  EXPECT_EQ(hashes.size(), boards.size());
}

}  // namespace
}  // namespace plovix
