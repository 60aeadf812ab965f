// SPDX-License-Identifier: GPL-3.0-or-later
// The solve loop's stop rules, the start sequence check and the headless game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/headless_game.h"
#include "game/solve.h"
#include "tests/support/board_builder.h"
#include "tests/support/fixed_limits.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::EmptyBoard;
using testing::FixedDepth;

// Short name for the case table below, where a stored first step equal to it is what ends the loop
// with kNoCandidate.
constexpr PlanStep E = kEmptyStep;

// A scripted game: the block counts it reports in turn, one fixed plan step, and whether that
// step's cell holds a block.
class ScriptedGame : public LiveGame {
 public:
  ScriptedGame(std::vector<std::int32_t> counts, PlanStep step, bool cell_has_block)
      : counts_(std::move(counts)), step_(step), cell_has_block_(cell_has_block) {}
  // Hands out the script one count per call and then repeats its last entry: {2, 1, 0} gives 2, 1,
  // 0, 0 and so on. The script needs at least one entry, as at() throws on an empty one, and a
  // script meant to play to the end has to finish with 0.
  std::int32_t CountLiveBlocks() override {
    const std::int32_t n = counts_.at(next_);
    if (next_ + 1 < counts_.size()) ++next_;
    return n;
  }
  void RunSuggestionAndWait() override { calls.push_back("suggest"); }
  PlanStep StoredFirstStep() override { return step_; }
  bool LiveCellHoldsBlock(std::int32_t, std::int32_t) override { return cell_has_block_; }
  void PlayMove(std::int32_t col, std::int32_t row) override {
    calls.push_back("play " + std::to_string(col) + "," + std::to_string(row));
  }
  void RedrawAndRepaint() override { calls.push_back("redraw"); }
  void DisableButtons() override { calls.push_back("disable"); }
  // Holds the actions in the order they were made. The three queries leave no entry, so the
  // expected lists fix the order of suggesting, playing and redrawing but not how often the loop
  // looks at the board.
  std::vector<std::string> calls;

 private:
  std::vector<std::int32_t> counts_;
  std::size_t next_ = 0;
  PlanStep step_;
  bool cell_has_block_;
};

TEST(RunSolve, StopRules) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> counts;
    PlanStep step;
    bool cell_has_block;
    SolveEnd end;
    std::vector<std::string> calls;
  };
  const PlanStep move{3, 15, 1};
  const Case cases[] = {
      {"empty board", {0}, move, true, SolveEnd::kBoardEmpty, {"disable"}},
      {"plays until no block is left",
       {2, 1, 0},
       move,
       true,
       SolveEnd::kBoardEmpty,
       {"suggest", "play 3,15", "redraw", "suggest", "play 3,15", "redraw", "disable"}},
      {"no candidate", {5}, E, true, SolveEnd::kNoCandidate, {"suggest", "disable"}},
      {"no block at the step's cell",
       {5},
       move,
       false,
       SolveEnd::kNoBlockAtStep,
       {"suggest", "disable"}},
  };
  // A new game per case, because the position in the script and the list of calls both build up
  // during a run.
  for (const Case& c : cases) {
    ScriptedGame game(c.counts, c.step, c.cell_has_block);
    EXPECT_EQ(RunSolve(game), c.end) << c.name;
    EXPECT_EQ(game.calls, c.calls) << c.name;
  }
}
TEST(StartSequence, NinetyOneOfTheSequencesAreAccepted) {
  int accepted = 0;
  // Each code packs four letters of two bits, the first letter in the highest pair: 27 is 00 01 10
  // 11, which spells abcd, and 228 is 11 10 01 00, which spells dcba. Counting from 0 to 255 so
  // tries each sequence once.
  for (int code = 0; code < 256; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2)
      sequence += static_cast<char>('a' + ((code >> shift) & 3));
    if (StartSequenceAccepted(sequence)) ++accepted;
  }
  EXPECT_EQ(accepted, 91);
  EXPECT_FALSE(StartSequenceAccepted("abcd"));
  EXPECT_TRUE(StartSequenceAccepted("dcba"));
}

TEST(HeadlessGame, PlaysMovesAsAClickDoes) {
  const SearchLimits limits = DefaultSearchLimits();
  HeadlessGame game(TemplateWithSequence("dcba"), limits);
  EXPECT_EQ(game.MovePlan[0], (PlanStep{0, 0, 0})) << "all zero before the first suggestion";
  EXPECT_EQ(GridPenalty(game.board()), 1012);

  game.PlayMove(0, 15);
  EXPECT_EQ(game.TotalHits, 1);
  EXPECT_EQ(game.board().at(0, 15), 'd') << "column 0 fell by one";
  EXPECT_EQ(game.board().at(0, 0), kEmpty);
  EXPECT_EQ(GridPenalty(game.board()), 1010);

  // Kept as a copy, so that the comparison after the click is with the position before it.
  const Board before = game.board();
  game.PlayMove(0, 0);  // now empty
  EXPECT_EQ(game.board(), before);
  EXPECT_EQ(game.TotalHits, 1);
  // The click on the empty cell is logged although it added no hit. An entry gives column and row
  // in hex, then the cell with its row first, so column 0, row 15 reads 0,F = F0.
  EXPECT_EQ(game.move_log(), (std::vector<std::string>{"0,F = F0", "0,0 = 00"}));
}

TEST(HeadlessGame, SuggestionStoresThePlanAndReEnablesTheButtons) {
  const SearchLimits limits = DefaultSearchLimits();
  HeadlessGame game(BottomRows({"ababa"}), limits);
  const SuggestionResult result = game.Suggest();
  EXPECT_EQ(game.MovePlan, result.plan);
  EXPECT_EQ(game.last_suggestion(), result);
  EXPECT_EQ(result.best, 0);
  EXPECT_TRUE(game.buttons_enabled());

  HeadlessGame empty(EmptyBoard(), limits);
  empty.Suggest();
  EXPECT_FALSE(empty.buttons_enabled());
  EXPECT_EQ(empty.MovePlan, EmptyPlan());
}

// With the trigger of each level at 10 this board gets no searched line, so the loop must end
// after its first suggestion with the board, the log and the hit count untouched and the buttons
// off.
TEST(HeadlessGame, SolveStopsWhenNoLineIsSearched) {
  SearchLimits limits = DefaultSearchLimits();
  for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, 10);
  HeadlessGame game(TemplateWithSequence("dcba"), limits);
  EXPECT_EQ(RunSolve(game), SolveEnd::kNoCandidate);
  EXPECT_EQ(game.board(), TemplateWithSequence("dcba"));
  EXPECT_TRUE(game.move_log().empty());
  EXPECT_EQ(game.TotalHits, 0);
  EXPECT_FALSE(game.buttons_enabled());
  EXPECT_EQ(game.last_suggestion().lines, 0);
}

TEST(HeadlessGame, SolveOfAStartBoardEmptiesIt) {
  // Depth 1 keeps this fast; the loop is the same at every depth.
  const SearchLimits limits = FixedDepth(1);
  HeadlessGame game(TemplateWithSequence("dcba"), limits);
  EXPECT_EQ(RunSolve(game), SolveEnd::kBoardEmpty);
  EXPECT_EQ(CountBlocks(game.board()), 0);
  EXPECT_FALSE(game.buttons_enabled());
  ASSERT_GT(game.TotalHits, 0);
  // Clicks on empty cells are logged without a hit, so equal numbers mean that the solve made no
  // such click. The check above rules out the trivial case of 0 and 0.
  EXPECT_EQ(game.move_log().size(), static_cast<std::size_t>(game.TotalHits));

  // Replaying the log by clicks ends the same way: every logged move was a real one.
  HeadlessGame replay(TemplateWithSequence("dcba"), limits);
  for (const std::string& line : game.move_log()) {
    // Reads an entry such as 3,F = F3 by position: character 0 is the column, 3, and character 2
    // is the row, F, whose index among the hex digits is 15.
    const auto digit = [](char ch) { return static_cast<std::int32_t>(HexDigits.find(ch)); };
    replay.PlayMove(digit(line[0]), digit(line[2]));
  }
  EXPECT_EQ(replay.TotalHits, game.TotalHits);
  EXPECT_EQ(CountBlocks(replay.board()), 0);
}
}  // namespace
}  // namespace plovix
