// SPDX-License-Identifier: GPL-3.0-or-later
// Gravity, cluster passes and the cascade, with their debug displays.
#include <gtest/gtest.h>

#include <vector>

#include "core/rules.h"
#include "tests/support/board_builder.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::EmptyBoard;
using testing::RecordingObserver;

// Reads a column from row 0, the top, to row 15, the bottom, so the last character is the block at
// rest on the floor.
std::string Column(const Board& board, int col) {
  std::string s;
  for (int row = 0; row < kBoardSize; ++row) s.push_back(board.at(col, row));
  return s;
}

// The text needs at least kBoardSize characters, since each one is indexed without a length check.
// '?' writes an empty cell.
void SetColumn(Board& board, int col, std::string_view top_to_bottom) {
  for (int row = 0; row < kBoardSize; ++row)
    board.at(col, row) = top_to_bottom[static_cast<std::size_t>(row)];
}

// Column 5 alone is filled, so one test covers both the fall and its confinement to a column. In
// "a?b?c?d?a?b?c?d?" the eight blocks end in rows 8 to 15, in their old order.
TEST(ApplyGravity, CompactsEachColumnKeepingItsOrder) {
  struct Case {
    std::string before, after;
  };
  const Case cases[] = {
      {"????????????a?b?", "??????????????ab"}, {"abcdabcdabcdabcd", "abcdabcdabcdabcd"},
      {"????????????????", "????????????????"}, {"a???????????????", "???????????????a"},
      {"a?b?c?d?a?b?c?d?", "????????abcdabcd"}, {"?abcdabcdabcdab?", "??abcdabcdabcdab"},
  };
  for (const Case& c : cases) {
    Board board = EmptyBoard();
    SetColumn(board, 5, c.before);
    ApplyGravity(board);
    EXPECT_EQ(Column(board, 5), c.after) << c.before;
    // A block that slid into a neighbouring column would show here.
    for (int col = 0; col < kBoardSize; ++col) {
      if (col != 5) {
        EXPECT_EQ(Column(board, col), std::string(16, '?'));
      }
    }
  }
}

// Four picks from four colours give 4 * 4 * 4 * 4 = 256 sequences. One is refused when the filled
// template already holds a cluster.
TEST(StartSequences, NinetyOneAcceptedAndOneHundredSixtyFiveRefused) {
  int accepted = 0;
  for (char a : kColours)
    for (char b : kColours)
      for (char c : kColours)
        for (char d : kColours)
          accepted += HasCluster(TemplateWithSequence(std::string{a, b, c, d})) ? 0 : 1;
  EXPECT_EQ(accepted, 91);
  EXPECT_EQ(256 - accepted, 165);
  // The same four colours in opposite orders give opposite answers, which pins which pick goes to
  // which cell.
  EXPECT_TRUE(HasCluster(TemplateWithSequence("abcd")));
  EXPECT_FALSE(HasCluster(TemplateWithSequence("dcba")));
}

// BottomRows takes the bottom row first, so the second string lies in row 14. The corner case has
// pairs of a and of b that touch further blocks of their colour only diagonally, so all 7 blocks
// stay. Beside survivors, 10 blocks less the four a leave 6.
TEST(DeleteClusters, EmptiesRegionsOfFourAndKeepsRegionsOfThree) {
  struct Case {
    const char* name;
    Board board;
    bool found;
    int blocks_after;
  };
  const Case cases[] = {
      {"three in a row", BottomRows({"aaa"}), false, 3},
      {"four in a row", BottomRows({"aaaa"}), true, 0},
      {"L of four", BottomRows({"aaa", "a"}), true, 0},
      {"square", BottomRows({"aa", "aa"}), true, 0},
      {"vertical four", BottomRows({"a", "a", "a", "a"}), true, 0},
      {"corner contact only", BottomRows({"aab", "bba", "  a"}), false, 7},
      {"two clusters, one pass", BottomRows({"aaaabbbb", "ccccdddd"}), true, 0},
      {"cluster beside survivors", BottomRows({"aaaab", "bbbcc"}), true, 6},
  };
  for (const Case& c : cases) {
    Board board = c.board;
    // The layouts write some gaps as spaces, while the rules know only kEmpty as an empty cell.
    for (CellCode& cell : board.cells) cell = cell == ' ' ? kEmpty : cell;
    Resolution resolution;
    EXPECT_EQ(resolution.DeleteClusters(board), c.found) << c.name;
    EXPECT_EQ(CountBlocks(board), c.blocks_after) << c.name;
  }
}

// Cells 62 to 65 are consecutive indexes, but 63 ends row 3 and 64 starts row 4. Stepping by index
// without checking the column would join two pairs into a region of four.
TEST(DeleteClusters, DoesNotConnectAcrossTheEndOfARow) {
  Board board = EmptyBoard();
  board[62] = board[63] = 'a';  // row 3, columns 14 and 15
  board[64] = board[65] = 'a';  // row 4, columns 0 and 1
  const Board before = board;
  Resolution resolution;
  EXPECT_FALSE(resolution.DeleteClusters(board));
  EXPECT_EQ(board, before);
}

TEST(DeleteClusters, LeavesClustersFormedByFallsForTheNextPass) {
  // Removing the b lets the a above it join row 15; the c's of column 0 meet only after
  // that cluster has gone and they have fallen.
  Board board = BottomRows({"cdbdb", "cdbd", "aaab", "c  a", "c"});
  for (CellCode& cell : board.cells) cell = cell == ' ' ? kEmpty : cell;
  board.at(3, 12) = 'a';
  board.at(3, 13) = 'b';
  Resolution resolution;
  Board first = board;
  EXPECT_FALSE(resolution.DeleteClusters(first)) << "no cluster before the move";
  // The a in row 12 falls to row 13 and completes four a there. Once they are gone, the c of rows
  // 11 and 12 drop onto those of rows 14 and 15, a second cluster.
  resolution.SimulateMove(board, 3, 13);
  // One block clicked, then four a, then four c: 16 blocks become 7.
  EXPECT_EQ(CountBlocks(board), CountBlocks(first) - 1 - 4 - 4);
  EXPECT_FALSE(HasCluster(board));
}

// Debug is on and an observer listens, so even a cascade that left this settled board unchanged
// would be caught by its displays.
TEST(SimulateMove, OnAnEmptyCellChangesAndShowsNothing) {
  DebugSwitch debug;
  debug.set(true);
  RecordingObserver observer;
  Resolution resolution(&debug, &observer);
  Board board = BottomRows({"ab"});
  const Board before = board;
  resolution.SimulateMove(board, 5, 15);
  EXPECT_EQ(board, before);
  EXPECT_TRUE(observer.events.empty());
}

// Both resolutions are reused for all 256 cells, so state left over from one move would spoil a
// later comparison.
TEST(SimulateMove, MatchesTheLiveCascadeOnEveryCellOfAStartBoard) {
  const Board start = TemplateWithSequence("dcba");
  RecordingObserver observer;
  Resolution live(nullptr, &observer);
  Resolution simulated;
  for (int i = 0; i < kCellCount; ++i) {
    Board a = start;
    Board b = start;
    simulated.SimulateMove(a, i % 16, i / 16);
    // PlayCascade takes a board whose clicked cell is already empty, whereas SimulateMove empties
    // it itself.
    b[i] = kEmpty;
    live.PlayCascade(b);
    EXPECT_EQ(a, b) << "cell " << i;
    EXPECT_FALSE(HasCluster(a)) << "cell " << i;
    for (int col = 0; col < kBoardSize; ++col) {
      // Going down from the top, an empty cell after a block means that gravity stopped too early.
      bool seen_block = false;
      for (int row = 0; row < kBoardSize; ++row) {
        if (a.at(col, row) != kEmpty) {
          seen_block = true;
        } else {
          EXPECT_FALSE(seen_block) << "hole under a block, cell " << i << " column " << col;
        }
      }
    }
  }
}

// The region has 20 blocks, so the count passes sixteen four times and gives four boxes. They all
// come before the first mark, because marking starts when the whole region has been counted.
TEST(DebugDisplays, FloodCountComplainsPastSixteenAndMarksInRowOrder) {
  Board board = BottomRows({"aaaaaaaaaa", "aaaaaaaaaa"});
  DebugSwitch debug;
  debug.set(true);
  RecordingObserver observer;
  Resolution resolution(&debug, &observer);
  EXPECT_TRUE(resolution.DeleteClusters(board));
  std::vector<std::string> expected(4, "box Gahhhh|Prout");
  for (int row : {14, 15})
    for (int col = 0; col < 10; ++col)
      expected.push_back("mark " + std::to_string(col) + "," + std::to_string(row));
  EXPECT_EQ(observer.events, expected);
  EXPECT_EQ(CountBlocks(board), 0);
}

// Removing the b drops the a above it into row 15, making four. The second pass finds no cluster,
// so it shows no marks and ends the cascade.
TEST(DebugDisplays, SimulatedTwoPassMoveShowsEachStepInOrder) {
  Board board = BottomRows({"aaab", "   a"});
  for (CellCode& cell : board.cells) cell = cell == ' ' ? kEmpty : cell;
  DebugSwitch debug;
  debug.set(true);
  RecordingObserver observer;
  Resolution resolution(&debug, &observer);
  resolution.SimulateMove(board, 3, 15);
  const std::vector<std::string> expected = {"board",     "box Now fall|Info Simule",
                                             "board",     "mark 0,15",
                                             "mark 1,15", "mark 2,15",
                                             "mark 3,15", "box Delete clusters|Info Simule",
                                             "board",     "box Now fall|Info Simule",
                                             "board",     "box Delete clusters|Info Simule"};
  EXPECT_EQ(observer.events, expected);
  // Each of the two passes draws before and after its fall. The size is asserted first because the
  // next lines index into the list.
  ASSERT_EQ(observer.boards.size(), 4u);
  EXPECT_EQ(observer.boards[0].at(3, 15), kEmpty) << "drawn before the fall";
  EXPECT_EQ(observer.boards[1].at(3, 15), 'a') << "drawn after the fall";
  EXPECT_EQ(CountBlocks(board), 0);
}

// The a falls beside two others, and three are no cluster, so one pass is enough. The live cascade
// draws its boards even with debug off; only the boxes depend on the switch.
TEST(DebugDisplays, LiveCascadeDrawsEveryPassAndBoxesOnlyInDebugMode) {
  const Board start = BottomRows({"aab", "  a"});
  for (bool on : {false, true}) {
    Board board = start;
    for (CellCode& cell : board.cells) cell = cell == ' ' ? kEmpty : cell;
    board.at(2, 15) = kEmpty;
    DebugSwitch debug;
    debug.set(on);
    RecordingObserver observer;
    Resolution resolution(&debug, &observer);
    resolution.PlayCascade(board);
    const std::vector<std::string> quiet = {"board", "board"};
    const std::vector<std::string> loud = {"board", "box Now fall|Info", "board",
                                           "box Delete clusters|Info"};
    EXPECT_EQ(observer.events, on ? loud : quiet);
  }
}

// A simulated move needs both the switch and an observer to show anything. The second half runs
// with debug on and a null observer, and must still reach the same board.
TEST(DebugDisplays, NothingIsShownWithDebugOffOrWithoutAnObserver) {
  DebugSwitch debug;
  RecordingObserver observer;
  Resolution off(&debug, &observer);
  Board board = BottomRows({"aaab", "   a"});
  for (CellCode& cell : board.cells) cell = cell == ' ' ? kEmpty : cell;
  Board copy = board;
  off.SimulateMove(board, 3, 15);
  EXPECT_TRUE(observer.events.empty());
  debug.set(true);
  Resolution blind(&debug, nullptr);
  blind.SimulateMove(copy, 3, 15);
  EXPECT_EQ(copy, board);
}

}  // namespace
}  // namespace plovix
