// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate scan, its tie rules and the suggestion's hand-offs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/move_log.h"
#include "search/suggest.h"
#include "tests/support/board_builder.h"
#include "tests/support/fixed_limits.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::EmptyBoard;
using testing::FixedDepth;
using testing::RecordingObserver;

// The tests cover the suggestion search from its small rules up to whole runs: the merge of one
// candidate into the kept one, the scan order, then RunSuggestion on boards small enough to solve
// by hand. A run tells the handoff the depth and line count, searches, then hands over the same
// result that it returns. Rows count from 0 at the top to 15 at the bottom, and a plan step reads
// column, row, score. A score of 65535 is an unset one and ranks above real scores.
constexpr PlanStep E = kEmptyStep;

// Both calls go into one list, so comparing the list checks their order, number and figures
// together. The list only grows, so a run whose events are compared needs a new object.
struct RecordingHandoff : SuggestionHandoff {
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override {
    events.push_back("known " + std::to_string(depth) + " " + std::to_string(lines));
  }
  void ResultReady(const SuggestionResult& r) override {
    events.push_back("ready " + std::to_string(r.best));
    // The event text holds only the best count; the whole result is kept so that its plan can be
    // compared too.
    result = r;
  }
  std::vector<std::string> events;
  SuggestionResult result{};
};

TEST(MergeCandidate, FollowsTheTieRulesInScanOrder) {
  // Step 0 has score 2, and the tie cases are set around it: 3 and 65535 win, 2 and 1 do not.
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
    // Every case starts again from 4 blocks and the recorded plan, since a successful merge
    // overwrites the object.
    KeptCandidate kept{4, recorded};
    EXPECT_EQ(MergeCandidate(kept, c.next), c.kept) << c.name;
    EXPECT_EQ(kept.plan, c.kept ? c.next.plan : recorded) << c.name;
    // A win lowers the best count, from 4 to 3 in the first case, or leaves it at 4 on a tie; a
    // loss must change nothing.
    EXPECT_EQ(kept.best, c.kept ? std::min(4, c.next.result) : 4) << c.name;
  }
  KeptCandidate first;
  EXPECT_TRUE(MergeCandidate(first, {200, with_score(0, 65535)})) << "the first always wins";
}

TEST(ScanCandidates, BottomRowsFirstLeftToRight) {
  const Board board = BottomRows({"a?b", "?c", "d"});
  // Row 15 gives columns 0 and 2, since '?' yields no candidate, and row 14 gives column 1. The
  // 'd' in row 13 lies beyond the two rows asked for.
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
  // Expected values read depth, lines, best, plan. In "ababa" each single move leaves 4 blocks, so
  // the candidates tie and column 0 stays. Depth 0 is reported as 0 but still plays one move.
  const Case cases[] = {
      {"empty board", EmptyBoard(), DefaultSearchLimits(), {5, 16, 65535, EmptyPlan()}},
      {"no line searched",
       BottomRows({"ab"}),
       [] {
         SearchLimits limits = DefaultSearchLimits();
         // With -1 at every level 0 lines are searched, so best stays at 65535 and the plan stays
         // empty although the board has blocks. Levels count from 1.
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
    const SuggestionResult result =
        RunSuggestion({.snapshot = c.board, .limits = c.limits, .handoff = handoff});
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
  // Only level 1 keeps a trigger, which gives the single line in the expected result.
  for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, k == 1 ? 256 : -1);
  const Board board = BottomRows({"bca", "aa", "a"});
  RecordingHandoff handoff;
  const SuggestionResult result =
      RunSuggestion({.snapshot = board, .limits = limits, .handoff = handoff});
  // This plan is not in playing order. The step at column 0 scores 1 but has to be played first,
  // so that the 'a' blocks above it drop; the step at column 1 scores 5, the 'c' and four 'a's,
  // and stands in front.
  EXPECT_EQ(result, (SuggestionResult{2, 1, 0, {PlanStep{1, 15, 5}, PlanStep{0, 15, 1}, E, E, E}}));
}

TEST(RunSuggestion, DebugDisplaysGoToTheObserverWhileTheSwitchIsOn) {
  const Board board = BottomRows({"a"});
  const SearchLimits limits = DefaultSearchLimits();
  DebugSwitch debug;
  RecordingObserver observer;
  RecordingHandoff handoff;
  RunSuggestion({.snapshot = board,
                 .limits = limits,
                 .handoff = handoff,
                 .debug = &debug,
                 .observer = &observer});
  // A new switch is off, so an observer alone is not enough to get any display.
  EXPECT_TRUE(observer.events.empty());

  debug.set(true);
  RunSuggestion({.snapshot = board,
                 .limits = limits,
                 .handoff = handoff,
                 .debug = &debug,
                 .observer = &observer});
  EXPECT_EQ(observer.events, (std::vector<std::string>{"board", "box Now fall|Info Simule", "board",
                                                       "box Delete clusters|Info Simule"}));

  // The switch is read live: turned off during the first box, nothing more is shown.
  struct SwitchingObserver : RecordingObserver {
    // A local struct cannot use the test's own variables, so it reaches the switch through a
    // pointer, which must be set before the run.
    DebugSwitch* debug = nullptr;
    void ShowMessage(std::string_view text, std::string_view caption) override {
      // Recording comes first, so the box that turns the switch off is still in the list.
      RecordingObserver::ShowMessage(text, caption);
      debug->set(false);
    }
  } switching;
  switching.debug = &debug;
  RunSuggestion({.snapshot = board,
                 .limits = limits,
                 .handoff = handoff,
                 .debug = &debug,
                 .observer = &switching});
  // The switch was still on from the run before. A value read once at the start would have shown
  // the second board and box as well.
  EXPECT_EQ(switching.events, (std::vector<std::string>{"board", "box Now fall|Info Simule"}));
}

TEST(MoveLogLine, ColumnRowThenCellIndex) {
  // After the equals sign comes the row digit, then the column digit, in hexadecimal: row 15 and
  // column 3 make F3, which is 15 * 16 + 3 = 243.
  EXPECT_EQ(MoveLogLine(3, 15), "3,F = F3");
  EXPECT_EQ(MoveLogLine(10, 0), "A,0 = 0A");
  EXPECT_EQ(MoveLogLine(15, 15), "F,F = FF");
  EXPECT_EQ(MoveLogLine(0, 0), "0,0 = 00");
  EXPECT_EQ(MoveLogLine(13, 15), "D,F = FD");
}

}  // namespace
}  // namespace plovix

namespace plovix {
namespace {

TEST(RunSuggestion, AStopRequestAbandonsTheSearchWithoutAResult) {
  std::atomic<bool> stop{false};
  // The observer and the run share one stop flag. The debug switch has to be on, because the
  // observer is not called while it is off.
  testing::StoppingObserver observer(stop);
  DebugSwitch debug;
  debug.set(true);
  RecordingHandoff handoff;
  RunSuggestion({.snapshot = TemplateWithSequence("dcba"),
                 .limits = DefaultSearchLimits(),
                 .handoff = handoff,
                 .debug = &debug,
                 .observer = &observer,
                 .stop = &stop});
  // Depth and line count are handed over before the search, so they arrive even in a stopped run,
  // while ResultReady is not called.
  EXPECT_EQ(handoff.events, (std::vector<std::string>{"known 2 2"}));
  EXPECT_LT(observer.boards.size(), 8u) << "the scan went on after the stop";
}

}  // namespace
}  // namespace plovix
