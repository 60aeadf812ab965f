// SPDX-License-Identifier: GPL-3.0-or-later
// The autosave: a game read back is the game written, history included; what is refused; which
// game becomes the last one; and that a process killed while it writes leaves a whole file.
#include "game/autosave.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/data_folder.h"
#include "tests/support/board_builder.h"
#include "tests/support/temp_folder.h"

namespace plovix {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own, removed afterwards.
struct Folder : testing::TempFolder {
  Folder() : TempFolder("plovix-autosave") {}
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays a script on `game`: "C,R" a click (hexadecimal digits), "u" an undo, "r" a redo.
void Play(Game& game, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    if (step == "u") {
      ASSERT_TRUE(game.Undo());
    } else if (step == "r") {
      ASSERT_TRUE(game.Redo());
    } else {
      game.PlayMove(std::stoi(step.substr(0, 1), nullptr, 16),
                    std::stoi(step.substr(2, 1), nullptr, 16));
    }
  }
}

std::vector<Click> Clicks(std::span<const Click> clicks) {
  return {clicks.begin(), clicks.end()};
}

// Everything the window shows of a game, and its history both ways.
void ExpectSameGame(const Game& actual, const Game& expected) {
  EXPECT_EQ(actual.start(), expected.start());
  EXPECT_EQ(actual.board(), expected.board());
  EXPECT_EQ(actual.move_log(), expected.move_log());
  EXPECT_EQ(actual.shown_counters(), expected.shown_counters());
  EXPECT_EQ(actual.TotalHits, expected.TotalHits);
  EXPECT_EQ(Clicks(actual.clicks()), Clicks(expected.clicks()));
  EXPECT_EQ(Clicks(actual.undone_clicks()), Clicks(expected.undone_clicks()));
}

// A resumed game shows its own counters at every step of its history: none of the game on
// screen before it.
void ExpectOwnCounters(const Game& game) {
  EXPECT_EQ(game.shown_counters(),
            (ShownCounters{game.Penalty(), game.BlocksLeft(), game.TotalHits}));
}

struct HistoryCase {
  const char* name;
  bool board_start;
  std::vector<std::string> steps;
};

class AutosaveRoundTrip : public ::testing::TestWithParam<HistoryCase> {};

// Written, read back and resumed into a game that played something else before: the same
// game, and undo takes both back to the same start, step by step.
TEST_P(AutosaveRoundTrip, ResumesTheWholeHistory) {
  const HistoryCase& c = GetParam();
  Game played;
  if (c.board_start) {
    played.StartFromBoard(testing::BottomRows({"aabbccdd", "abcdabcd"}));
  } else {
    ASSERT_TRUE(played.StartFromSequence("dcba"));
  }
  Play(played, c.steps);
  const SavedGame saved = SavedGameOf(played);
  GameSaveError error;
  const std::optional<std::string> text = AutosaveText(saved, &error);
  ASSERT_TRUE(text) << EnglishText(error);
  ParseError fault;
  const std::optional<SavedGame> read = ParseAutosave(*text, &fault);
  ASSERT_TRUE(read) << fault.line << " " << fault.text;
  EXPECT_EQ(*read, saved);

  Game resumed;
  ASSERT_TRUE(resumed.StartFromSequence("dbac"));
  resumed.PlayMove(0, 15);
  ASSERT_TRUE(ResumeGame(resumed, *read, &fault));
  // The played game's counters right after its start were those of the game before it (a new
  // Game's zeros); the resumed one's are its own, so compare them from the first click that
  // refreshed them.
  if (played.TotalHits > 0) ExpectSameGame(resumed, played);
  ExpectOwnCounters(resumed);
  while (played.CanUndo()) {
    ASSERT_TRUE(resumed.Undo());
    ASSERT_TRUE(played.Undo());
    EXPECT_EQ(resumed.board(), played.board());
    EXPECT_EQ(resumed.move_log(), played.move_log());
    EXPECT_EQ(resumed.TotalHits, played.TotalHits);
    ExpectOwnCounters(resumed);
  }
  EXPECT_FALSE(resumed.CanUndo());
  EXPECT_EQ(resumed.board(), played.start().board);
  while (played.CanRedo()) {
    ASSERT_TRUE(resumed.Redo());
    ASSERT_TRUE(played.Redo());
    ExpectOwnCounters(resumed);
  }
  EXPECT_FALSE(resumed.CanRedo());
  EXPECT_EQ(resumed.board(), played.board());
}

INSTANTIATE_TEST_SUITE_P(
    Histories, AutosaveRoundTrip,
    ::testing::Values(HistoryCase{"no_click", false, {}},
                      HistoryCase{"clicks", false, {"7,F", "6,F", "0,F"}},
                      HistoryCase{"repeated_cell", false, {"7,F", "0,0", "0,0", "0,0"}},
                      HistoryCase{"undone", false, {"7,F", "6,F", "0,F", "u", "u"}},
                      HistoryCase{"all_undone", false, {"7,F", "6,F", "u", "u"}},
                      HistoryCase{"undone_then_redone", false, {"7,F", "6,F", "u", "u", "r"}},
                      HistoryCase{"board_start", true, {"0,F", "4,F", "u"}},
                      HistoryCase{"empty_cells_only", true, {"0,0", "5,3"}}),
    [](const ::testing::TestParamInfo<HistoryCase>& param) { return param.param.name; });

// A history too long to keep whole keeps the clicks in effect; one whose clicks in effect are
// too long is refused, never cut.
TEST(AutosaveText, DropsTheUndoneClicksFirstAndNeverCutsTheGame) {
  Game game;
  ASSERT_TRUE(game.StartFromSequence("dcba"));
  // About 10 bytes a click: 1,800 recorded pass the limit, the 600 in effect do not.
  for (int i = 0; i < 1800; ++i) game.PlayMove(0, 0);
  for (int i = 0; i < 1200; ++i) ASSERT_TRUE(game.Undo());
  GameSaveError error;
  std::optional<std::string> text = AutosaveText(SavedGameOf(game), &error);
  ASSERT_TRUE(text) << EnglishText(error);
  const std::optional<SavedGame> read = ParseAutosave(*text, nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->undone, 0u);
  EXPECT_EQ(read->file.clicks.size(), 600u);

  for (int i = 0; i < 1100; ++i) game.PlayMove(0, 0);
  text = AutosaveText(SavedGameOf(game), &error);
  EXPECT_FALSE(text);
  EXPECT_EQ(error.kind, GameSaveFaultKind::kTooLong);
  EXPECT_GT(error.bytes, kMaxGameFileBytes);
}

// What the parser refuses, and where it says the fault is.
TEST(ParseAutosave, RefusesWhatIsNotAnAutosave) {
  const std::string game = "plovix-game 1\nstart dcba\nclick 7,F\nend\n";
  struct Case {
    const char* name;
    std::string text;
    ParseErrorKind kind;
    int line;
  };
  const Case cases[] = {
      {"a game file", game, ParseErrorKind::kNotGameFile, 1},
      {"empty", "", ParseErrorKind::kNotGameFile, 1},
      {"newer version", "plovix-autosave 2\nundone 0\n" + game, ParseErrorKind::kNotGameFile, 1},
      {"no undone line", "plovix-autosave 1\n" + game, ParseErrorKind::kBadLine, 2},
      {"undone not a number", "plovix-autosave 1\nundone x\n" + game, ParseErrorKind::kBadLine, 2},
      {"undone signed", "plovix-autosave 1\nundone -1\n" + game, ParseErrorKind::kBadLine, 2},
      {"more undone than clicks", "plovix-autosave 1\nundone 2\n" + game, ParseErrorKind::kBadLine,
       2},
      {"bad click, line counted from the top",
       "plovix-autosave 1\nundone 0\nplovix-game 1\nstart dcba\nclick 10,0\nend\n",
       ParseErrorKind::kClickOffBoard, 5},
      {"cut short", "plovix-autosave 1\nundone 0\nplovix-game 1\nstart dcba\nclick 7,F\n",
       ParseErrorKind::kEndsBeforeEnd, 6},
  };
  for (const Case& c : cases) {
    ParseError fault;
    EXPECT_FALSE(ParseAutosave(c.text, &fault)) << c.name;
    EXPECT_EQ(fault.kind, c.kind) << c.name;
    EXPECT_EQ(fault.line, c.line) << c.name;
  }
  // Line ends as a game file takes them.
  ParseError fault;
  const auto read = ParseAutosave(
      "plovix-autosave 1\r\nundone 1\r\nplovix-game 1\r\nstart dcba\r\nclick "
      "7,F\r\nend\r\n",
      &fault);
  ASSERT_TRUE(read) << fault.line;
  EXPECT_EQ(read->undone, 1u);
}

// A game played on `game` in the autosave's terms.
Game StartedGame(const char* sequence, int clicks) {
  Game game;
  EXPECT_TRUE(game.StartFromSequence(sequence));
  for (int i = 0; i < clicks; ++i) game.PlayMove(7 - i, 15);
  return game;
}

std::optional<SavedGame> Read(const std::string& path) {
  GameFileError error;
  std::optional<SavedGame> saved = ReadAutosave(path, &error);
  return saved;
}

// Which game becomes the last one as games follow each other in one window: a game left with
// a click does; one left untouched does not replace it.
TEST(Autosave, KeepsTheGameLeftWhenItHoldsAClick) {
  Folder folder;
  Autosave autosave(folder / "plovix");  // made at the first write
  Game game;
  ASSERT_TRUE(game.StartFromSequence("dcba"));
  ASSERT_FALSE(autosave.Keep(game));
  EXPECT_FALSE(autosave.HasLastGame());
  game.PlayMove(7, 15);
  game.PlayMove(6, 15);
  ASSERT_TRUE(game.Undo());
  ASSERT_FALSE(autosave.Keep(game));
  const SavedGame first = SavedGameOf(game);
  EXPECT_EQ(Read(autosave.current_path()), first);
  EXPECT_FALSE(autosave.HasLastGame());

  // A new game on the same start: the one left goes to the last game's file.
  ASSERT_TRUE(game.StartFromSequence("dcba"));
  ASSERT_FALSE(autosave.Keep(game));
  EXPECT_EQ(Read(autosave.last_path()), first);
  EXPECT_EQ(Read(autosave.current_path()), SavedGameOf(game));

  // Left untouched, through the start dialog's steps: the last game stays.
  game.ResetBoard();
  ASSERT_FALSE(autosave.Keep(game));
  game.PlaceStartPick(0, 'a');
  ASSERT_TRUE(game.StartFromSequence("dbac"));
  ASSERT_FALSE(autosave.Keep(game));
  EXPECT_EQ(Read(autosave.last_path()), first);

  // Resuming the last game swaps the two: the game left is the last one now.
  game.PlayMove(0, 15);
  ASSERT_FALSE(autosave.Keep(game));
  const SavedGame left = SavedGameOf(game);
  const std::optional<SavedGame> last = autosave.ReadLastGame(nullptr);
  ASSERT_TRUE(last);
  ASSERT_TRUE(ResumeGame(game, *last, nullptr));
  ASSERT_FALSE(autosave.Keep(game));
  EXPECT_EQ(Read(autosave.current_path()), first);
  EXPECT_EQ(Read(autosave.last_path()), left);
}

TEST(AutosaveSlotName, NumbersEveryPairButTheFirst) {
  EXPECT_EQ(AutosaveSlotName(kCurrentGameName, 0), "current-game.autosave");
  EXPECT_EQ(AutosaveSlotName(kLastGameName, 1), "last-game-2.autosave");
  EXPECT_EQ(AutosaveSlotName(kAutosaveLockName, 7), "autosave-8.lock");
  EXPECT_EQ(AutosaveSlotName("plain", 2), "plain-3");
}

// Each window claims a pair of files of its own, held while it runs (one process here: a lock
// per open file, as two programs would have): its games never overwrite another's; a pair let
// go is taken again; beyond the last pair a window keeps nothing.
TEST(Autosave, EachClaimKeepsItsOwnPair) {
  Folder folder;
  const std::string data = folder / "plovix";
  // A folder not made yet is made by the first write, which claims the pair then.
  {
    std::optional<Autosave> early = Autosave::Claim(data);
    ASSERT_TRUE(early);
    EXPECT_FALSE(fs::exists(data));
    Game game;
    ASSERT_TRUE(game.StartFromSequence("dcba"));
    ASSERT_FALSE(early->Keep(game));
    EXPECT_EQ(early->slot(), 0);
    std::optional<Autosave> next = Autosave::Claim(data);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->slot(), 1);
  }
  std::vector<Autosave> windows;
  for (int k = 0; k < kAutosaveSlots; ++k) {
    std::optional<Autosave> claimed = Autosave::Claim(data);
    ASSERT_TRUE(claimed) << k;
    EXPECT_EQ(claimed->slot(), k);
    windows.push_back(std::move(*claimed));
  }
  EXPECT_FALSE(Autosave::Claim(data));

  // Two windows, two games, two current files.
  Game first;
  ASSERT_TRUE(first.StartFromSequence("dcba"));
  first.PlayMove(7, 15);
  Game second;
  ASSERT_TRUE(second.StartFromSequence("baab"));
  second.PlayMove(0, 15);
  ASSERT_FALSE(windows[0].Keep(first));
  ASSERT_FALSE(windows[1].Keep(second));
  EXPECT_NE(windows[0].current_path(), windows[1].current_path());
  EXPECT_EQ(Read(windows[0].current_path()), SavedGameOf(first));
  EXPECT_EQ(Read(windows[1].current_path()), SavedGameOf(second));

  // The second window closes: the next one takes its pair, and its game as the last one.
  windows.erase(windows.begin() + 1);
  std::optional<Autosave> next = Autosave::Claim(data);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->slot(), 1);
  ASSERT_FALSE(next->TakeOverPreviousRun());
  const std::optional<SavedGame> last = next->ReadLastGame(nullptr);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, SavedGameOf(second));
  EXPECT_EQ(Read(windows[0].current_path()), SavedGameOf(first));
}

// A game that counts from another start is another game, whatever its chain count says.
TEST(Autosave, AnotherStartIsAnotherGame) {
  Folder folder;
  Autosave autosave(folder.path());
  const Game first = StartedGame("dcba", 2);
  const Game second = StartedGame("dbac", 1);
  ASSERT_EQ(first.chain(), second.chain());
  ASSERT_FALSE(autosave.Keep(first));
  ASSERT_FALSE(autosave.Keep(second));
  EXPECT_EQ(Read(autosave.last_path()), SavedGameOf(first));
  EXPECT_EQ(Read(autosave.current_path()), SavedGameOf(second));
}

// A new run takes over what the previous one left by a quit or a crash.
TEST(Autosave, ANewRunMakesThePreviousCurrentGameTheLastOne) {
  struct Case {
    const char* name;
    std::string current;  // "" for none
    bool becomes_last;
  };
  Game played = StartedGame("dcba", 2);
  const std::string with_click = *AutosaveText(SavedGameOf(played), nullptr);
  const std::string no_click = *AutosaveText(SavedGameOf(StartedGame("dcba", 0)), nullptr);
  const Case cases[] = {
      {"a game with a click", with_click, true},
      {"a game with no click", no_click, false},
      {"a damaged file", with_click.substr(0, with_click.size() - 4), false},
      {"none", "", false},
  };
  for (const Case& c : cases) {
    Folder folder;
    Autosave autosave(folder.path());
    const std::string older = *AutosaveText(SavedGameOf(StartedGame("dbac", 1)), nullptr);
    std::ofstream(autosave.last_path()) << older;
    if (!c.current.empty()) std::ofstream(autosave.current_path()) << c.current;
    EXPECT_FALSE(autosave.TakeOverPreviousRun()) << c.name;
    EXPECT_EQ(Contents(autosave.last_path()), c.becomes_last ? c.current : older) << c.name;
    EXPECT_EQ(fs::exists(autosave.current_path()), !c.current.empty() && !c.becomes_last) << c.name;
  }
}

// A change that writes nothing new (a command that changed nothing) leaves the file as it
// is; a write that fails is reported, and tried again at the next change.
TEST(Autosave, WritesOnlyWhatChangedAndRetriesAFailedWrite) {
  Folder folder;
  Autosave autosave(folder.path());
  Game game = StartedGame("dcba", 1);
  ASSERT_FALSE(autosave.Keep(game));
  struct stat before {};
  ASSERT_EQ(::stat(autosave.current_path().c_str(), &before), 0);
  ASSERT_FALSE(autosave.Keep(game));
  struct stat after {};
  ASSERT_EQ(::stat(autosave.current_path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // a replaced file is a new one

  // A full disk, as the file size limit makes it.
  game.PlayMove(6, 15);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::optional<AutosaveError> failure = autosave.Keep(game);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, AutosaveStep::kKeepCurrent);
  EXPECT_EQ(failure->fault.path, autosave.current_path());
  EXPECT_EQ(failure->fault.kind, GameSaveFaultKind::kWrite);
  EXPECT_EQ(failure->fault.write, ReplaceFault{EFBIG});
  EXPECT_EQ(Read(autosave.current_path())->file.clicks.size(), 1u);  // the old one, whole

  // Nothing changed since, but what failed is written now.
  ASSERT_FALSE(autosave.Keep(game));
  EXPECT_EQ(Read(autosave.current_path()), SavedGameOf(game));
}

// A folder that cannot be made is named in the error.
TEST(Autosave, AFolderThatCannotBeMadeIsReported) {
  Folder folder;
  std::ofstream(folder / "file") << "x";
  Autosave autosave(folder / "file/plovix");
  const std::optional<AutosaveError> failure = autosave.Keep(StartedGame("dcba", 1));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, AutosaveStep::kKeepCurrent);
  EXPECT_EQ(failure->fault.path, folder / "file/plovix");
  EXPECT_EQ(failure->fault.write, ReplaceFault{ENOTDIR});
}

// A folder where the last game's file goes: the take-over of a previous run and the game left
// by a new one each say what they were doing, the path and the fault, as values.
TEST(Autosave, AFailureSaysItsStepPathAndFault) {
  Folder folder;
  Autosave autosave(folder.path());
  ASSERT_FALSE(autosave.Keep(StartedGame("dcba", 1)));
  fs::create_directory(autosave.last_path());
  std::ofstream(autosave.last_path() + "/x") << "x";

  const std::optional<AutosaveError> taken = Autosave(folder.path()).TakeOverPreviousRun();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->step, AutosaveStep::kTakeOver);
  EXPECT_EQ(taken->fault.path, autosave.last_path());
  EXPECT_EQ(taken->fault.kind, GameSaveFaultKind::kWrite);
  EXPECT_EQ(taken->fault.write, ReplaceFault{EISDIR});

  // The rename fails the same way; the write that follows finds a folder in the file's place.
  const std::optional<AutosaveError> left = autosave.Keep(StartedGame("dbac", 1));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->step, AutosaveStep::kKeepLast);
  EXPECT_EQ(left->fault.path, autosave.last_path());
  EXPECT_EQ(left->fault.write, (ReplaceFault{0, FileKind::kFolder}));
  // The game in play is kept all the same.
  EXPECT_EQ(Read(autosave.current_path()), SavedGameOf(StartedGame("dbac", 1)));
}

// A process killed while it keeps game after game leaves a current game that reads whole and
// is one of the games it kept. The kill lands wherever the child happens to be: every place
// must give a whole file, so the verdict does not depend on when.
TEST(Autosave, AProcessKilledWhileWritingLeavesAWholeGame) {
  Folder folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    Autosave autosave(folder.path());
    Game game;
    for (int round = 0;; ++round) {
      if (!game.StartFromSequence("dcba")) _exit(2);
      for (int i = 0; i < 8; ++i) {
        game.PlayMove(7 - i, 15);
        if (autosave.Keep(game)) _exit(3);
        if (round == 0 && i == 0) (void)!::write(ready[1], "k", 1);
      }
    }
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);  // the child has written once
  ::close(ready[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;

  Autosave autosave(folder.path());
  GameFileError error;
  const std::optional<SavedGame> current = ReadAutosave(autosave.current_path(), &error);
  ASSERT_TRUE(current) << error.fault.line << " " << error.fault.text;
  ASSERT_GE(current->file.clicks.size(), 1u);
  ASSERT_LE(current->file.clicks.size(), 8u);
  Game expected = StartedGame("dcba", static_cast<int>(current->file.clicks.size()));
  EXPECT_EQ(*current, SavedGameOf(expected));
  // The last game, when there is one yet, is a whole game of eight clicks.
  if (autosave.HasLastGame()) {
    const std::optional<SavedGame> last = autosave.ReadLastGame(nullptr);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, SavedGameOf(StartedGame("dcba", 8)));
  }
  // Once the next run has opened the folder, nothing but the two files is left beside them
  // (a kill between the new file's naming and its rename leaves a temporary name).
  EXPECT_FALSE(autosave.TakeOverPreviousRun());
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == kCurrentGameName || name == kLastGameName) << name;
  }
}

// The data folder follows the XDG rule; the records library and the autosave share it.
TEST(DataFolder, FollowsTheXdgRule) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/plovix"},
      {"relative", "/home/u", "/home/u/.local/share/plovix"},
      {"", "/home/u", "/home/u/.local/share/plovix"},
      {nullptr, "/home/u", "/home/u/.local/share/plovix"},
      {nullptr, "", ""},
      {nullptr, nullptr, ""},
  };
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string saved_home = old_home ? old_home : "";
  for (const Case& c : cases) {
    if (c.xdg)
      ::setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    if (c.home)
      ::setenv("HOME", c.home, 1);
    else
      ::unsetenv("HOME");
    EXPECT_EQ(DataFolder(), c.folder) << (c.xdg ? c.xdg : "unset");
  }
  if (old_xdg)
    ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  if (old_home)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace plovix
