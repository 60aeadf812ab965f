// The candidate scan and its tie rules, the solve loop's stop rules and the headless game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/headless_game.h"
#include "search/solve.h"
#include "search/suggest.h"
#include "tests/support/board_builder.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::EmptyBoard;
using testing::RecordingObserver;

constexpr PlanStep E = kEmptyStep;

// Depth level `depth` for every block count (0: no level matches).
SearchLimits FixedDepth(int depth) {
  SearchLimits limits = DefaultSearchLimits();
  for (int k = 1; k <= kDepthLevels; ++k) limits.set_depth_trigger(k, k == depth ? 256 : -1);
  return limits;
}

struct RecordingHandoff : SuggestionHandoff {
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override {
    events.push_back("known " + std::to_string(depth) + " " + std::to_string(lines));
  }
  void ResultReady(const SuggestionResult& r) override {
    events.push_back("ready " + std::to_string(r.best));
    result = r;
  }
  std::vector<std::string> events;
  SuggestionResult result{};
};

TEST(MergeCandidate, FollowsTheTieRulesInScanOrder) {
  const Plan recorded = {PlanStep{0, 15, 2}, PlanStep{1, 15, 1}, E, E, E};
  auto with_score = [](std::int32_t col, std::int32_t score) {
    return Plan{PlanStep{col, 14, score}, E, E, E, E};
  };
  struct Case {
    const char* name;
    CandidateOutcome next;
    bool kept;
  };
  const Case cases[] = {
      {"fewer blocks win", {3, with_score(5, 1)}, true},
      {"more blocks lose", {5, with_score(5, 9)}, false},
      {"equal blocks, greater own score wins", {4, with_score(5, 3)}, true},
      {"equal blocks, no recorded move beats a recorded one", {4, with_score(5, 65535)}, true},
      {"equal blocks and score: the first stays", {4, with_score(5, 2)}, false},
      {"equal blocks, smaller score loses", {4, with_score(5, 1)}, false},
  };
  for (const Case& c : cases) {
    KeptCandidate kept{4, recorded};
    EXPECT_EQ(MergeCandidate(kept, c.next), c.kept) << c.name;
    EXPECT_EQ(kept.plan, c.kept ? c.next.plan : recorded) << c.name;
    EXPECT_EQ(kept.best, c.kept ? std::min(4, c.next.result) : 4) << c.name;
  }
  KeptCandidate first;
  EXPECT_TRUE(MergeCandidate(first, {200, with_score(0, 65535)})) << "the first always wins";
}

TEST(ScanCandidates, BottomRowsFirstLeftToRight) {
  const Board board = BottomRows({"a?b", "?c", "d"});
  EXPECT_EQ(ScanCandidates(board, 2), (std::vector<Candidate>{{0, 15}, {2, 15}, {1, 14}}));
  EXPECT_EQ(ScanCandidates(board, 1), (std::vector<Candidate>{{0, 15}, {2, 15}}));
  EXPECT_TRUE(ScanCandidates(board, 0).empty());
  EXPECT_TRUE(ScanCandidates(board, -3).empty());
  Board top = EmptyBoard();
  top.at(7, 0) = 'a';
  EXPECT_EQ(ScanCandidates(top, 16), (std::vector<Candidate>{{7, 0}}));
}

TEST(RunSuggestion, PicksTheCandidateByTheTieRules) {
  struct Case {
    const char* name;
    Board board;
    SearchLimits limits;
    SuggestionResult expected;
  };
  // Column 0 from the bottom a a a b a, and a 'c' beside it. Taking the 'c' and then the 'b'
  // empties the board, and so does taking the 'b' (which removes five blocks) and then the
  // 'c': the candidate that removes more wins although it comes later.
  const Board more_removed = BottomRows({"ac", "a", "a", "b", "a"});
  // Column 0 from the bottom a b a a a, another 'a' beside the bottom: the 'b' empties the
  // board at once (no move recorded after it) and beats the earlier two-move lines.
  const Board no_follow_up = BottomRows({"aa", "b", "a", "a", "a"});
  const Case cases[] = {
      {"empty board", EmptyBoard(), DefaultSearchLimits(), {5, 16, 65535, EmptyPlan()}},
      {"no line searched",
       BottomRows({"ab"}),
       [] {
         SearchLimits limits = DefaultSearchLimits();
         for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, -1);
         return limits;
       }(),
       {5, 0, 65535, EmptyPlan()}},
      {"depth 1: the first of equal candidates",
       BottomRows({"ababa"}),
       FixedDepth(1),
       {1, 16, 4, {PlanStep{0, 15, 65535}, E, E, E, E}}},
      {"depth 0 searches like depth 1",
       BottomRows({"babab"}),
       FixedDepth(0),
       {0, 16, 4, {PlanStep{0, 15, 65535}, E, E, E, E}}},
      {"greater own score wins",
       more_removed,
       DefaultSearchLimits(),
       {5, 16, 0, {PlanStep{0, 12, 5}, PlanStep{1, 15, 1}, E, E, E}}},
      {"unset score wins",
       no_follow_up,
       DefaultSearchLimits(),
       {5, 16, 0, {PlanStep{0, 14, 65535}, E, E, E, E}}},
  };
  for (const Case& c : cases) {
    RecordingHandoff handoff;
    const SuggestionResult result = RunSuggestion(c.board, c.limits, handoff);
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(handoff.result, c.expected) << c.name;
    const std::vector<std::string> events = {
        "known " + std::to_string(c.expected.depth) + " " + std::to_string(c.expected.lines),
        "ready " + std::to_string(c.expected.best)};
    EXPECT_EQ(handoff.events, events) << c.name;
  }
}

TEST(RunSuggestion, PromotesTheKeptPlansBestStep) {
  // Depth 2, row 15 only. Taking the 'b' (one block) and then the 'c' brings four 'a'
  // together and empties the board; the five-block follow-up is promoted to step 0.
  SearchLimits limits = FixedDepth(2);
  for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, k == 1 ? 256 : -1);
  const Board board = BottomRows({"bca", "aa", "a"});
  RecordingHandoff handoff;
  const SuggestionResult result = RunSuggestion(board, limits, handoff);
  EXPECT_EQ(result, (SuggestionResult{2, 1, 0, {PlanStep{1, 15, 5}, PlanStep{0, 15, 1}, E, E, E}}));
}

TEST(RunSuggestion, DebugDisplaysGoToTheObserverWhileTheSwitchIsOn) {
  const Board board = BottomRows({"a"});
  const SearchLimits limits = DefaultSearchLimits();
  DebugSwitch debug;
  RecordingObserver observer;
  RecordingHandoff handoff;
  RunSuggestion(board, limits, handoff, &debug, &observer);
  EXPECT_TRUE(observer.events.empty());

  debug.set(true);
  RunSuggestion(board, limits, handoff, &debug, &observer);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"board", "box Now fall|Info Simule", "board",
                                                       "box Delete clusters|Info Simule"}));

  // The switch is read live: turned off during the first box, nothing more is shown.
  struct SwitchingObserver : RecordingObserver {
    DebugSwitch* debug = nullptr;
    void ShowMessage(std::string_view text, std::string_view caption) override {
      RecordingObserver::ShowMessage(text, caption);
      debug->set(false);
    }
  } switching;
  switching.debug = &debug;
  RunSuggestion(board, limits, handoff, &debug, &switching);
  EXPECT_EQ(switching.events, (std::vector<std::string>{"board", "box Now fall|Info Simule"}));
}

// A scripted game: the block counts it reports in turn, one fixed plan step, and whether that
// step's cell holds a block.
class ScriptedGame : public LiveGame {
 public:
  ScriptedGame(std::vector<std::int32_t> counts, PlanStep step, bool cell_has_block)
      : counts_(std::move(counts)), step_(step), cell_has_block_(cell_has_block) {}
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
  for (const Case& c : cases) {
    ScriptedGame game(c.counts, c.step, c.cell_has_block);
    EXPECT_EQ(RunSolve(game), c.end) << c.name;
    EXPECT_EQ(game.calls, c.calls) << c.name;
  }
}

TEST(MoveLogLine, ColumnRowThenCellIndex) {
  EXPECT_EQ(MoveLogLine(3, 15), "3,F = F3");
  EXPECT_EQ(MoveLogLine(10, 0), "A,0 = 0A");
  EXPECT_EQ(MoveLogLine(15, 15), "F,F = FF");
  EXPECT_EQ(MoveLogLine(0, 0), "0,0 = 00");
  EXPECT_EQ(MoveLogLine(13, 15), "D,F = FD");
}

TEST(StartSequence, NinetyOneOfTheSequencesAreAccepted) {
  int accepted = 0;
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

  const Board before = game.board();
  game.PlayMove(0, 0);  // now empty
  EXPECT_EQ(game.board(), before);
  EXPECT_EQ(game.TotalHits, 1);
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
  EXPECT_EQ(game.move_log().size(), static_cast<std::size_t>(game.TotalHits));

  // Replaying the log by clicks ends the same way: every logged move was a real one.
  HeadlessGame replay(TemplateWithSequence("dcba"), limits);
  for (const std::string& line : game.move_log()) {
    const auto digit = [](char ch) { return static_cast<std::int32_t>(HexDigits.find(ch)); };
    replay.PlayMove(digit(line[0]), digit(line[2]));
  }
  EXPECT_EQ(replay.TotalHits, game.TotalHits);
  EXPECT_EQ(CountBlocks(replay.board()), 0);
}

}  // namespace
}  // namespace plovix

namespace plovix {
namespace {

TEST(RunSuggestion, AStopRequestAbandonsTheSearchWithoutAResult) {
  std::atomic<bool> stop{false};
  testing::StoppingObserver observer(stop);
  DebugSwitch debug;
  debug.set(true);
  RecordingHandoff handoff;
  RunSuggestion(TemplateWithSequence("dcba"), DefaultSearchLimits(), handoff, &debug, &observer,
                &stop);
  EXPECT_EQ(handoff.events, (std::vector<std::string>{"known 2 2"}));
  EXPECT_LT(observer.boards.size(), 8u) << "the scan went on after the stop";
}

}  // namespace
}  // namespace plovix
