// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one move path, its history against a replay from the start, and its starts.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/board_builder.h"

namespace plovix {
namespace {

using testing::BottomRows;
using testing::RecordingObserver;

// A game just started on "dcba" after a previous game of one click, so that the shown
// counters start out as the previous game's (1010, 255, 1), not as all zero.
Game StartedGame() {
  Game game;
  EXPECT_TRUE(game.StartFromSequence("dcba"));
  game.PlayMove(0, 15);
  EXPECT_TRUE(game.StartFromSequence("dcba"));
  return game;
}

// Everything a click may change, compared at once.
void ExpectSameGame(const Game& actual, const Game& expected, const std::string& where) {
  EXPECT_EQ(actual.board(), expected.board()) << where;
  EXPECT_EQ(actual.move_log(), expected.move_log()) << where;
  EXPECT_EQ(actual.TotalHits, expected.TotalHits) << where;
  EXPECT_EQ(actual.shown_counters(), expected.shown_counters()) << where;
  EXPECT_EQ(actual.start(), expected.start()) << where;
  const std::vector<Click> a(actual.clicks().begin(), actual.clicks().end());
  const std::vector<Click> e(expected.clicks().begin(), expected.clicks().end());
  EXPECT_EQ(a, e) << where;
}

// A script of steps: "C,R" plays that click, "u" undoes, "r" redoes. After every step the game
// must equal a fresh one that replays the clicks still in effect, and Undo and Redo must
// report what a stack of the clicks in effect and one of the undone clicks say.
struct Script {
  const char* name;
  const char* steps;
};

class History : public ::testing::TestWithParam<Script> {};

std::string ScriptName(const ::testing::TestParamInfo<Script>& param) {
  std::string name;
  for (const char* c = param.param.name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
  }
  return name;
}

TEST_P(History, EveryStepEqualsAReplayOfTheClicksInEffect) {
  Game game = StartedGame();
  std::vector<Click> done;
  std::vector<Click> undone;
  std::istringstream steps(GetParam().steps);
  std::string step;
  int number = 0;
  while (steps >> step) {
    const std::string where =
        std::string(GetParam().name) + ", step " + std::to_string(++number) + " (" + step + ")";
    if (step == "u") {
      ASSERT_EQ(game.Undo(), !done.empty()) << where;
      if (!done.empty()) {
        undone.push_back(done.back());
        done.pop_back();
      }
    } else if (step == "r") {
      ASSERT_EQ(game.Redo(), !undone.empty()) << where;
      if (!undone.empty()) {
        done.push_back(undone.back());
        undone.pop_back();
      }
    } else {
      const Click click{static_cast<std::int32_t>(HexDigits.find(step[0])),
                        static_cast<std::int32_t>(HexDigits.find(step[2]))};
      game.PlayMove(click.col, click.row);
      done.push_back(click);
      undone.clear();
    }
    Game replay = StartedGame();
    for (const Click& click : done) replay.PlayMove(click.col, click.row);
    ExpectSameGame(game, replay, where);
    EXPECT_EQ(game.CanUndo(), !done.empty()) << where;
    EXPECT_EQ(game.CanRedo(), !undone.empty()) << where;
  }
}

// On "dcba", 0,F removes one block and lets column 0 fall, so 0,0 is then empty; 5,F, 7,E and
// 7,F remove blocks.
INSTANTIATE_TEST_SUITE_P(
    Scripts, History,
    ::testing::Values(Script{"clicks only", "0,F 0,0 5,F"},
                      Script{"undo everything, then redo everything", "0,F 5,F 7,E u u u r r r"},
                      Script{"undo and redo with nothing to take", "u r 0,F r u u r r"},
                      Script{"a click after an undo drops the redo steps", "0,F 5,F u 7,F r u r"},
                      Script{"a click on an empty cell is a step", "0,F 0,0 u u r r 0,0 u"},
                      Script{"back and forth", "0,F u r u r 5,F u u r r"}),
    ScriptName);

TEST(GameMove, FollowsTheClickAndRefreshesTheShownCounters) {
  Game game = StartedGame();
  EXPECT_EQ(game.shown_counters(), (ShownCounters{1010, 255, 1}))
      << "the last game's, until a move";
  EXPECT_EQ(game.TotalHits, 0);
  EXPECT_EQ(game.Penalty(), 1012);

  EXPECT_TRUE(game.PlayMove(0, 15));
  EXPECT_EQ(game.board().at(0, 15), 'd') << "column 0 fell by one";
  EXPECT_EQ(game.board().at(0, 0), kEmpty);
  EXPECT_EQ(game.shown_counters(), (ShownCounters{1010, 255, 1}));
  EXPECT_EQ(game.TotalHits, 1);

  const Board before = game.board();
  EXPECT_FALSE(game.PlayMove(0, 0));
  EXPECT_EQ(game.board(), before);
  EXPECT_EQ(game.TotalHits, 1);
  EXPECT_EQ(game.move_log(), (std::vector<std::string>{"0,F = F0", "0,0 = 00"}));
}

TEST(GameMove, RunsTheLiveCascadeThroughTheCallersResolution) {
  Game game = StartedGame();
  RecordingObserver observer;
  DebugSwitch debug;
  Resolution resolution(&debug, &observer);
  game.PlayMove(0, 15, resolution);
  // Debug mode off: the live cascade still draws the board before and after its one fall.
  EXPECT_EQ(observer.events, (std::vector<std::string>{"board", "board"}));

  observer.events.clear();
  game.PlayMove(0, 0, resolution);
  EXPECT_TRUE(observer.events.empty()) << "a click on an empty cell draws nothing";
  game.Undo();
  game.Redo();
  EXPECT_TRUE(observer.events.empty()) << "undo and redo restore, they do not replay";
}

// Every way a game begins ends the undo chain; a change of the board outside a click, after
// clicks, is one undoable step instead (the window's Reset whose dialog is closed). What each
// keeps of the game before it.
TEST(GameStart, EndsTheUndoChainOrIsOneBoardStep) {
  struct Case {
    const char* name;
    void (*start)(Game&);
    bool log_emptied;  // and TotalHits := 0; otherwise a board step
    GameStart start_after;
  };
  const Case cases[] = {
      {"sequence", [](Game& g) { g.StartFromSequence("dbac"); }, true,
       GameStart{"dbac", TemplateWithSequence("dbac")}},
      {"board", [](Game& g) { g.StartFromBoard(BottomRows({"ab"})); }, true,
       GameStart{"", BottomRows({"ab"})}},
      {"reset", [](Game& g) { g.ResetBoard(); }, false, GameStart{"", StartTemplate}},
      {"reset and one pick",
       [](Game& g) {
         g.ResetBoard();
         g.PlaceStartPick(2, 'c');
       },
       false,
       GameStart{"",
                 [] {
                   Board b = StartTemplate;
                   b.at(8, 4) = 'c';
                   return b;
                 }()}},
      {"picks accepted",
       [](Game& g) {
         g.ResetBoard();
         for (int k = 0; k < 4; ++k) g.PlaceStartPick(k, "dbac"[k]);
         Resolution resolution;
         EXPECT_TRUE(g.ApplyStartSequence(resolution));
       },
       true, GameStart{"dbac", TemplateWithSequence("dbac")}},
      {"picks refused",
       [](Game& g) {
         g.ResetBoard();
         for (int k = 0; k < 4; ++k) g.PlaceStartPick(k, "abcd"[k]);
         Resolution resolution;
         EXPECT_FALSE(g.ApplyStartSequence(resolution));
       },
       false, GameStart{"", StartTemplate}},
  };
  for (const Case& c : cases) {
    Game game = StartedGame();
    game.PlayMove(0, 15);
    game.PlayMove(5, 15);
    game.Undo();
    game.MovePlan[0] = PlanStep{1, 2, 3};
    const ShownCounters shown = game.shown_counters();
    const Game before = game;
    c.start(game);
    EXPECT_EQ(game.CanUndo(), !c.log_emptied) << c.name;
    EXPECT_FALSE(game.CanRedo()) << c.name;
    EXPECT_TRUE(game.clicks().empty()) << c.name;
    EXPECT_EQ(game.start(), c.start_after) << c.name;
    EXPECT_EQ(game.board(), c.start_after.board) << c.name;
    EXPECT_EQ(game.move_log().empty(), c.log_emptied) << c.name;
    EXPECT_EQ(game.TotalHits, c.log_emptied ? 0 : 1) << c.name;
    EXPECT_EQ(game.shown_counters(), shown) << c.name << ": a start refreshes no counter";
    EXPECT_EQ(game.MovePlan[0], (PlanStep{1, 2, 3})) << c.name;
    if (c.log_emptied) continue;
    // The board step, all of it in one: its undo is the game before, its redo the board after.
    ASSERT_TRUE(game.Undo()) << c.name;
    EXPECT_EQ(game.board(), before.board()) << c.name;
    EXPECT_EQ(game.start(), before.start()) << c.name;
    EXPECT_EQ(std::vector<Click>(game.clicks().begin(), game.clicks().end()),
              std::vector<Click>(before.clicks().begin(), before.clicks().end()))
        << c.name;
    EXPECT_EQ(game.move_log(), before.move_log()) << c.name;
    ASSERT_TRUE(game.Redo()) << c.name;
    EXPECT_EQ(game.board(), c.start_after.board) << c.name;
    EXPECT_EQ(game.start(), c.start_after) << c.name;
  }
}

// After a board step the game goes on: a click counts on from the hits before it, and undo
// takes back the click, the board step, then the clicks before it; a game file of the game then
// replays to its board.
TEST(GameStart, ABoardStepKeepsTheClicksBeforeItUndoable) {
  Game game = StartedGame();
  game.PlayMove(0, 15);
  game.PlayMove(5, 15);
  const Board played = game.board();
  game.ResetBoard();
  game.PlaceStartPick(0, 'a');
  game.PlayMove(0, 15);
  EXPECT_EQ(game.TotalHits, 3);
  EXPECT_EQ(game.move_log().size(), 3u);
  EXPECT_EQ(game.start().board.at(6, 4), 'a');
  ASSERT_EQ(game.clicks().size(), 1u);
  Game replay;
  replay.StartFromBoard(game.start().board);
  replay.PlayMove(game.clicks()[0].col, game.clicks()[0].row);
  EXPECT_EQ(replay.board(), game.board());

  ASSERT_TRUE(game.Undo());
  EXPECT_EQ(game.board().at(6, 4), 'a');
  EXPECT_EQ(game.TotalHits, 2);
  ASSERT_TRUE(game.Undo());
  EXPECT_EQ(game.board(), played);
  EXPECT_EQ(game.clicks().size(), 2u);
  EXPECT_EQ(game.move_log().size(), 2u);
  ASSERT_TRUE(game.Undo());
  ASSERT_TRUE(game.Undo());
  EXPECT_FALSE(game.CanUndo());
  while (game.CanRedo()) ASSERT_TRUE(game.Redo());
  EXPECT_EQ(game.TotalHits, 3);
  EXPECT_EQ(game.move_log().size(), 3u);
  EXPECT_EQ(game.board(), replay.board());
}

TEST(GameStart, ARefusedSequenceChangesNothing) {
  Game game = StartedGame();
  game.PlayMove(0, 15);
  EXPECT_FALSE(game.StartFromSequence("abcd"));
  Game expected = StartedGame();
  expected.PlayMove(0, 15);
  ExpectSameGame(game, expected, "after the refusal");
  EXPECT_TRUE(game.CanUndo());
}

// The dialog's path (picks, then one cluster pass) and the pure check agree on all 256.
TEST(GameStart, ThePicksAndTheCheckAgreeOnEverySequence) {
  int accepted = 0;
  for (int code = 0; code < 256; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2)
      sequence += static_cast<char>('a' + ((code >> shift) & 3));
    Game game;
    game.ResetBoard();
    for (int k = 0; k < 4; ++k) game.PlaceStartPick(k, sequence[static_cast<std::size_t>(k)]);
    Resolution resolution;
    const bool picked = game.ApplyStartSequence(resolution);
    ASSERT_EQ(picked, StartSequenceAccepted(sequence)) << sequence;
    EXPECT_EQ(game.board(), picked ? TemplateWithSequence(sequence) : StartTemplate) << sequence;
    if (picked) {
      EXPECT_EQ(game.start().sequence, sequence);
    }
    accepted += picked;
  }
  EXPECT_EQ(accepted, 91);
}

TEST(GameSuggestion, StoresThePlanOutsideTheHistory) {
  Game game = StartedGame();
  game.PlayMove(0, 15);
  const SuggestionResult result{
      3, 4, 17, Plan{PlanStep{2, 15, 1}, kEmptyStep, kEmptyStep, kEmptyStep, kEmptyStep}};
  game.StoreSuggestion(result);
  EXPECT_EQ(game.MovePlan, result.plan);
  EXPECT_EQ(game.last_suggestion(), result);
  ASSERT_TRUE(game.Undo());
  EXPECT_EQ(game.MovePlan, result.plan) << "undo takes back clicks only";
}

}  // namespace
}  // namespace plovix
