// The game file: its text, the parser's messages, opening it through the move path, and
// saving that never leaves half a file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game_file.h"
#include "tests/support/board_builder.h"

namespace plovix {
namespace {

namespace fs = std::filesystem;
using testing::BottomRows;

// A fresh folder of its own, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::path(::testing::TempDir()) / "plovix-game-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A game started as `start` says, then `clicks` played.
Game Played(const GameStart& start, const std::vector<Click>& clicks) {
  Game game;
  if (start.from_sequence()) {
    EXPECT_TRUE(game.StartFromSequence(start.sequence));
  } else {
    game.StartFromBoard(start.board);
  }
  for (const Click& click : clicks) game.PlayMove(click.col, click.row);
  return game;
}

// Functions, not constants: StartTemplate is built during another file's static start-up.
std::string BoardHead() {
  return "plovix-game 1\nboard\n" + BoardToText(StartTemplate);
}

TEST(GameFileText, IsTheFormatLineByLine) {
  EXPECT_EQ(GameFileText(GameFile{GameStart{"dcba", TemplateWithSequence("dcba")},
                                  {Click{0, 15}, Click{10, 0}}}),
            "plovix-game 1\nstart dcba\nclick 0,F\nclick A,0\nend\n");
  EXPECT_EQ(GameFileText(GameFile{GameStart{"", StartTemplate}, {Click{15, 15}}}),
            BoardHead() + "click F,F\nend\n");
}

// Save, read back and open: the same file, and a game equal to the one saved, undoable back
// to its start.
TEST(GameFileRoundTrip, SavesAndOpensTheSameGame) {
  struct Case {
    const char* name;
    GameStart start;
    std::vector<Click> clicks;
  };
  Board holes = TemplateWithSequence("dcba");
  holes.at(3, 15) = kEmpty;
  const Case cases[] = {
      {"sequence, no click", GameStart{"dcba", TemplateWithSequence("dcba")}, {}},
      {"sequence, a click on an empty cell among others",
       GameStart{"dcba", TemplateWithSequence("dcba")},
       {{0, 15}, {0, 0}, {5, 15}, {15, 15}}},
      {"board with holes", GameStart{"", holes}, {{3, 0}, {4, 15}, {3, 15}}},
      {"empty board", GameStart{"", testing::EmptyBoard()}, {{7, 7}}},
  };
  for (const Case& c : cases) {
    const Game game = Played(c.start, c.clicks);
    const GameFile file = GameFileOf(game);
    EXPECT_EQ(file, (GameFile{c.start, c.clicks})) << c.name;

    Folder folder;
    const std::string path = (folder / "saved.plovix").string();
    std::string error;
    ASSERT_TRUE(WriteGameFile(path, file, &error)) << c.name << ": " << error;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"saved.plovix"}) << c.name;
    const std::optional<GameFile> read = ReadGameFile(path, &error);
    ASSERT_TRUE(read) << c.name << ": " << error;
    EXPECT_EQ(*read, file) << c.name;

    Game opened;
    ASSERT_TRUE(OpenGame(opened, *read, &error)) << c.name << ": " << error;
    EXPECT_EQ(opened.board(), game.board()) << c.name;
    EXPECT_EQ(opened.move_log(), game.move_log()) << c.name;
    EXPECT_EQ(opened.TotalHits, game.TotalHits) << c.name;
    EXPECT_EQ(opened.start(), game.start()) << c.name;
    while (opened.Undo()) {
    }
    EXPECT_EQ(opened.board(), c.start.board) << c.name << ": undone to its start";
  }
}

TEST(GameFileParse, NamesTheLineAndWhatIsWrong) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  std::string long_board_line = BoardHead();
  long_board_line.replace(long_board_line.find('\n', 30), 0, "a");
  const Case cases[] = {
      {"empty", "", "line 1: the file ends here; expected 'plovix-game 1'"},
      {"not a game file", "hello\n", "line 1: not a Plovix game file (expected 'plovix-game 1')"},
      {"unknown version", "plovix-game 2\nstart dcba\nend\n",
       "line 1: unknown version '2' of the game file format (this program reads version 1)"},
      {"carriage return", "plovix-game 1\r\nstart dcba\r\nend\r\n",
       "line 1: ends with a carriage return; lines end with a line feed alone"},
      {"no start", "plovix-game 1\n",
       "line 2: the file ends here; expected 'start ABCD' or 'board'"},
      {"bad start line", "plovix-game 1\nbegin dcba\nend\n",
       "line 2: expected 'start ABCD' or 'board', got 'begin dcba'"},
      {"short sequence", "plovix-game 1\nstart dcb\nend\n",
       "line 2: start sequence 'dcb' is not four codes a, b, c or d"},
      {"bad code in the sequence", "plovix-game 1\nstart dcbe\nend\n",
       "line 2: start sequence 'dcbe' is not four codes a, b, c or d"},
      {"refused sequence", "plovix-game 1\nstart abcd\nend\n",
       "line 2: start sequence 'abcd' is refused: Combinaison invalide car elle provoque des "
       "clusters"},
      {"bad board code", "plovix-game 1\nboard\n" + BoardToText(StartTemplate).replace(40, 1, "x"),
       "line 5: column 7: unexpected character 'x' (expected a, b, c, d or ?)"},
      {"long board line", long_board_line, "line 3: a board line holds 16 codes, this one 17"},
      {"board cut short", "plovix-game 1\nboard\n" + BoardToText(StartTemplate).substr(0, 17 * 5),
       "line 8: the file ends here; expected board line 6 of 16"},
      {"bad click", BoardHead() + "click 3,F\nclick G,1\nend\n",
       "line 20: click 'G,1' is not C,R with one hexadecimal digit 0 .. F each"},
      {"lower-case click", "plovix-game 1\nstart dcba\nclick a,0\nend\n",
       "line 3: click 'a,0' is not C,R with one hexadecimal digit 0 .. F each"},
      {"padded click", "plovix-game 1\nstart dcba\nclick 03,F\nend\n",
       "line 3: click '03,F' is not C,R with one hexadecimal digit 0 .. F each"},
      {"click off the board", "plovix-game 1\nstart dcba\nclick 10,3\nend\n",
       "line 3: click '10,3' is off the board (column and row are 0 .. F)"},
      {"not a click", "plovix-game 1\nstart dcba\nclick 1,1\nclack 1,1\nend\n",
       "line 4: expected 'click C,R' or 'end', got 'clack 1,1'"},
      {"no end", "plovix-game 1\nstart dcba\nclick 1,1\n",
       "line 4: the file ends here; expected a click or 'end'"},
      {"last line without its line end", "plovix-game 1\nstart dcba\nclick 1,1\nend",
       "line 4: no line end: the file is cut short"},
      {"text after end", "plovix-game 1\nstart dcba\nend\n\n",
       "line 4: unexpected text after 'end'"},
      {"long line quoted short", "plovix-game 1\nstart dcba\n" + std::string(100, 'z') + "\nend\n",
       "line 3: expected 'click C,R' or 'end', got '" + std::string(40, 'z') + "...'"},
      {"control byte shown", std::string("plovix-game 1\nstart dcba\nend\x01\n"),
       "line 3: expected 'click C,R' or 'end', got 'end\\x01'"},
      {"too long", "plovix-game 1\nstart dcba\n" + std::string(kMaxGameFileBytes, '\n'),
       "the file is longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseGameFile(c.text, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(GameFileOpen, AnInvalidFileLeavesTheGameAsItWas) {
  struct Case {
    const char* name;
    GameFile file;
    std::string error;
  };
  const Case cases[] = {
      {"refused sequence", GameFile{GameStart{"abcd", TemplateWithSequence("abcd")}, {}},
       "start sequence 'abcd' is refused: Combinaison invalide car elle provoque des clusters"},
      {"sequence and board disagree", GameFile{GameStart{"dcba", StartTemplate}, {}},
       "the start board is not the start layout with its sequence"},
      {"bad board code", GameFile{GameStart{"", BottomRows({"abx"})}, {}},
       "the start board holds 'x' (expected a, b, c, d or ?)"},
      {"click off the board",
       GameFile{GameStart{"dcba", TemplateWithSequence("dcba")}, {{0, 15}, {16, 0}}},
       "click 2 is off the board"},
  };
  for (const Case& c : cases) {
    Game game = Played(GameStart{"dbac", TemplateWithSequence("dbac")}, {{0, 15}});
    std::string error;
    EXPECT_FALSE(OpenGame(game, c.file, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(game.start().sequence, "dbac") << c.name;
    EXPECT_EQ(game.clicks().size(), 1u) << c.name;
    EXPECT_EQ(game.move_log().size(), 1u) << c.name;

    Folder folder;
    EXPECT_FALSE(WriteGameFile((folder / "x").string(), c.file, &error)) << c.name;
    EXPECT_EQ(error, "cannot save game file '" + (folder / "x").string() + "': " + c.error);
    EXPECT_TRUE(folder.Names().empty()) << c.name;
  }
}

TEST(GameFileRead, FailuresNameTheFile) {
  Folder folder;
  const std::string missing = (folder / "missing").string();
  const std::string big = (folder / "big").string();
  Put(big, BoardHead() + std::string(1 << 20, 'z'));
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {missing, "game file '" + missing + "': No such file or directory"},
      {folder.path().string(), "game file '" + folder.path().string() + "': Is a directory"},
      {big, "game file '" + big + "': longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadGameFile(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
  Put(folder / "bad", "plovix-game 1\nstart abcd\nend\n");
  std::string error;
  EXPECT_FALSE(ReadGameFile((folder / "bad").string(), &error));
  EXPECT_EQ(error, "game file '" + (folder / "bad").string() +
                       "': line 2: start sequence 'abcd' is refused: Combinaison invalide car "
                       "elle provoque des clusters");
}

GameFile OldFile() {
  return {GameStart{"dcba", TemplateWithSequence("dcba")}, {Click{0, 15}}};
}
GameFile NewFile() {
  return {GameStart{"", StartTemplate}, {Click{1, 15}, Click{2, 15}}};
}

// After a save of NewFile() over OldFile() at `path` failed: the old file is whole and alone
// in its folder.
void ExpectOldFileKept(const Folder& folder, const std::string& path) {
  EXPECT_EQ(Contents(path), GameFileText(OldFile()));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{fs::path(path).filename().string()});
}

TEST(GameFileWrite, AFolderThatIsAFileFails) {
  Folder folder;
  Put(folder / "file", "x");
  const std::string path = (folder / "file" / "game").string();
  std::string error;
  EXPECT_FALSE(WriteGameFile(path, NewFile(), &error));
  EXPECT_EQ(error, "cannot save game file '" + path + "': Not a directory");
  EXPECT_EQ(Contents(folder / "file"), "x");
}

TEST(GameFileWrite, AFolderWithoutWritePermissionKeepsTheOldFile) {
  Folder folder;
  const std::string path = (folder / "game").string();
  std::string error;
  ASSERT_TRUE(WriteGameFile(path, OldFile(), &error)) << error;
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  Put(folder / "probe", "x");
  if (fs::exists(folder / "probe")) {
    fs::remove(folder / "probe");
    GTEST_SKIP() << "this user writes into a folder without write permission (root)";
  }
  EXPECT_FALSE(WriteGameFile(path, NewFile(), &error));
  EXPECT_EQ(error, "cannot save game file '" + path + "': Permission denied");
  ExpectOldFileKept(folder, path);
}

// A full disk, short of one to fill: the file size limit fails the write part way, for root
// too. SIGXFSZ is ignored meanwhile so that the write returns its error.
TEST(GameFileWrite, AWriteThatFailsPartWayKeepsTheOldFile) {
  Folder folder;
  const std::string path = (folder / "game").string();
  std::string error;
  ASSERT_TRUE(WriteGameFile(path, OldFile(), &error)) << error;
  ASSERT_GT(GameFileText(NewFile()).size(), 100u);

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = WriteGameFile(path, NewFile(), &error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "cannot save game file '" + path + "': File too large");
  ExpectOldFileKept(folder, path);
}

TEST(GameFileWrite, AGameTooLongToReadBackIsNotSaved) {
  GameFile file{GameStart{"dcba", TemplateWithSequence("dcba")}, {}};
  file.clicks.assign(2000, Click{0, 0});
  Folder folder;
  const std::string path = (folder / "game").string();
  std::string error;
  EXPECT_FALSE(WriteGameFile(path, file, &error));
  EXPECT_EQ(error, "cannot save game file '" + path +
                       "': the game takes 20029 bytes, more than the 16384 a game file may hold");
  EXPECT_TRUE(folder.Names().empty());
}

TEST(GameFileWrite, ReplacesTheOldFileWhole) {
  Folder folder;
  const std::string path = (folder / "game").string();
  std::string error;
  ASSERT_TRUE(WriteGameFile(path, OldFile(), &error)) << error;
  ASSERT_TRUE(WriteGameFile(path, NewFile(), &error)) << error;
  EXPECT_EQ(Contents(path), GameFileText(NewFile()));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"game"});
}

}  // namespace
}  // namespace plovix
