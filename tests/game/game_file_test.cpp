// SPDX-License-Identifier: GPL-3.0-or-later
// The game file: its text, the parser's messages, opening it through the move path, and
// saving that never leaves half a file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/board_code.h"
#include "core/board_reader.h"
#include "core/printable_text.h"
#include "core/random_board.h"
#include "game/game_file.h"
#include "game/parse_error_text.h"
#include "tests/support/board_builder.h"
#include "tests/support/parse_error_print.h"

namespace plovix {
namespace {

namespace fs = std::filesystem;
using testing::BottomRows;

// A fresh folder of its own, removed afterwards.
class Folder {
 public:
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and not a
  // literal. A constructor cannot use the ASSERT macros, which return from a void function, so a
  // failure here is recorded and the test runs on.
  Folder() {
    std::string pattern = (fs::path(::testing::TempDir()) / "plovix-game-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  // Both calls take an error_code because an exception leaving a destructor would end the whole
  // test program.
  ~Folder() {
    std::error_code ignored;
    // One test takes write permission away from its folder. Without giving it back first,
    // remove_all could not delete the entries inside for an ordinary user.
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // Directory order is unspecified and the names are not sorted, so compare the result only with
  // an empty list or a single name, as the tests here do. "." and ".." are not among the entries.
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

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists. Binary mode keeps the bytes as they are on disk.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the caller goes on. A failure to open or write goes unreported; the test of a folder
// without write permission relies on that for its probe.
void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A game started as `start` says, then `clicks` played.
Game Played(const GameStart& start, const std::vector<Click>& clicks) {
  Game game;
  if (start.from_sequence()) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(game.StartFromSequence(start.sequence));
  } else {
    game.StartFromBoard(start.board);
  }
  // The result of PlayMove is dropped on purpose: a click on an empty cell is a legitimate part of
  // some cases and still counts as a click.
  for (const Click& click : clicks) game.PlayMove(click.col, click.row);
  return game;
}

// Functions, not constants: StartTemplate is built during another file's static start-up.
std::string BoardHead() {
  return "plovix-game 1\nboard\n" + BoardToText(StartTemplate);
}

// A start with a sequence is written as the four codes alone, without its board; an empty sequence
// makes the board itself be written. Columns and rows become upper-case hexadecimal digits, so
// Click{10, 0} is "A,0" and Click{0, 15} is "0,F".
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
  // The hole is in row 15, the bottom one. It must come back where it is: the last check of the
  // loop compares the fully undone board with this one, so a start that let column 3 fall would
  // fail.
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
    // The file is taken from the played game and must equal the case's own start and clicks, which
    // shows that the game also keeps clicks that removed nothing.
    const GameFile file = GameFileOf(game);
    EXPECT_EQ(file, (GameFile{c.start, c.clicks})) << c.name;

    Folder folder;
    const std::string path = (folder / "saved.plovix").string();
    std::string error;
    ASSERT_TRUE(WriteGameFile(path, file, &error)) << c.name << ": " << error;
    // Only the target may be in the folder, so a helper file left behind by the save would fail
    // here.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"saved.plovix"}) << c.name;
    GameFileError read_error;
    const std::optional<GameFile> read = ReadGameFile(path, &read_error);
    // ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(read) << c.name << ": " << EnglishText(read_error);
    EXPECT_EQ(*read, file) << c.name;

    // Opening goes into a new Game, so whatever matches below can only have come from the file.
    Game opened;
    ParseError fault;
    ASSERT_TRUE(OpenGame(opened, *read, &fault)) << c.name << ": " << EnglishText(fault);
    EXPECT_EQ(opened.board(), game.board()) << c.name;
    EXPECT_EQ(opened.move_log(), game.move_log()) << c.name;
    EXPECT_EQ(opened.TotalHits, game.TotalHits) << c.name;
    EXPECT_EQ(opened.start(), game.start()) << c.name;
    // Undo returns false once there is nothing left to take back, which ends the loop.
    while (opened.Undo()) {
    }
    EXPECT_EQ(opened.board(), c.start.board) << c.name << ": undone to its start";
  }
}

// Every refusal is a value (its kind, line, column, the text at fault as read, a count) and
// reads in English as plovix-cli prints it.
TEST(GameFileParse, NamesTheLineAndWhatIsWrong) {
  using K = ParseErrorKind;
  struct Case {
    const char* name;
    std::string text;
    // The fields are kind, line, column, text and count. Lines and columns count from 1; a 0 means
    // that the fault names none, as for a file that is too long, which has neither.
    ParseError fault;
    std::string message;
  };
  std::string long_board_line = BoardHead();
  long_board_line.replace(long_board_line.find('\n', 30), 0, "a");
  const std::string board_text = BoardToText(StartTemplate);
  // Fifteen board lines then "end", and seventeen: the count is named, not the next line.
  const std::string short_board =
      "plovix-game 1\nboard\n" + board_text.substr(0, 17 * 15) + "end\n";
  const std::string long_board = BoardHead() + board_text.substr(0, 17) + "end\n";
  // The NUL bytes are added as a counted string, because a literal converted to std::string would
  // stop at the first of them.
  const std::string png_head = "\x89PNG\r\n\x1A\n" + std::string(8, '\0') + "IHDR";
  const Case cases[] = {
      {"empty",
       "",
       {K::kEndsBeforeHeader, 1, 0, "", 0},
       "line 1: the file ends here; expected 'plovix-game 1'"},
      {"not a game file",
       "hello\n",
       {K::kNotGameFile, 1, 0, "hello", 0},
       "line 1: not a Plovix game file (expected 'plovix-game 1')"},
      {"a byte-order mark, then not a game file",
       "\xEF\xBB\xBFhello\r\n",
       {K::kNotGameFile, 1, 0, "hello", 0},
       "line 1: not a Plovix game file (expected 'plovix-game 1')"},
      {"unknown version",
       "plovix-game 2\nstart dcba\nend\n",
       {K::kUnknownVersion, 1, 0, "2", 0},
       "line 1: unknown version '2' of the game file format (this program reads version 1)"},
      // Not text at all: a picture, a NUL byte anywhere, a first line that is not UTF-8.
      {"a PNG picture",
       png_head,
       {K::kNotText, 1, 1, "\x89", 0},
       "not a game file: line 1, column 1 holds '\\x89', which is not text"},
      {"a long PNG picture",
       png_head + std::string(kMaxGameFileBytes, 'x'),
       {K::kNotText, 1, 1, "\x89", 0},
       "not a game file: line 1, column 1 holds '\\x89', which is not text"},
      {"a NUL byte",
       "plovix-game 1\nstart dcba\nclick \xC3\xA9" + std::string(1, '\0') + ",3\nend\n",
       {K::kNotText, 3, 8, std::string(1, '\0'), 0},
       "not a game file: line 3, column 8 holds '\\x00', which is not text"},
      {"a header that is not UTF-8",
       "plovix-game 1\xFF\nstart dcba\nend\n",
       {K::kNotText, 1, 14, "\xFF", 0},
       "not a game file: line 1, column 14 holds '\\xFF', which is not text"},
      {"no start",
       "plovix-game 1\n",
       {K::kEndsBeforeStart, 2, 0, "", 0},
       "line 2: the file ends here; expected 'start ABCD' or 'board'"},
      {"bad start line",
       "plovix-game 1\nbegin dcba\nend\n",
       {K::kBadStartLine, 2, 0, "begin dcba", 0},
       "line 2: expected 'start ABCD' or 'board', got 'begin dcba'"},
      {"short sequence",
       "plovix-game 1\nstart dcb\nend\n",
       {K::kBadSequence, 2, 0, "dcb", 0},
       "line 2: start sequence 'dcb' is not four codes a, b, c or d"},
      {"bad code in the sequence",
       "plovix-game 1\nstart dcbe\nend\n",
       {K::kBadSequence, 2, 0, "dcbe", 0},
       "line 2: start sequence 'dcbe' is not four codes a, b, c or d"},
      {"refused sequence",
       "plovix-game 1\nstart abcd\nend\n",
       {K::kRefusedSequence, 2, 0, "abcd", 0},
       "line 2: start sequence 'abcd' is refused: Combinaison invalide car elle provoque des "
       "clusters"},
      // The board's lines are read as a board text's are, with the same words.
      {"bad board code",
       "plovix-game 1\nboard\n" + board_text.substr(0).replace(40, 1, "x"),
       {K::kBoardCharacter, 5, 7, "x", 0},
       "line 5, column 7: unexpected character 'x' (expected a, b, c, d or ?)"},
      {"long board line",
       long_board_line,
       {K::kBoardLineLength, 3, 0, board_text.substr(0, 16) + "a", 17},
       "line 3 has 17 characters, 16 expected"},
      {"board of 15 lines",
       short_board,
       {K::kBoardTooFewLines, 18, 0, "", 15},
       "line 18: the board has 15 lines, 16 expected"},
      {"board cut short by a click",
       "plovix-game 1\nboard\n" + board_text.substr(0, 17 * 2) + "click 0,F\nend\n",
       {K::kBoardTooFewLines, 5, 0, "", 2},
       "line 5: the board has 2 lines, 16 expected"},
      {"board of 17 lines",
       long_board,
       {K::kBoardTooManyLines, 19, 0, "", 0},
       "line 19: the board has more than 16 lines"},
      {"board cut short",
       "plovix-game 1\nboard\n" + board_text.substr(0, 17 * 5),
       {K::kEndsInBoard, 8, 0, "", 6},
       "line 8: the file ends here; expected board line 6 of 16"},
      {"bad click",
       BoardHead() + "click 3,F\nclick G,1\nend\n",
       {K::kMalformedClick, 20, 0, "G,1", 0},
       "line 20: click 'G,1' is not C,R with one hexadecimal digit 0 .. F each"},
      {"lower-case click",
       "plovix-game 1\nstart dcba\nclick a,0\nend\n",
       {K::kMalformedClick, 3, 0, "a,0", 0},
       "line 3: click 'a,0' is not C,R with one hexadecimal digit 0 .. F each"},
      {"padded click",
       "plovix-game 1\nstart dcba\nclick 03,F\nend\n",
       {K::kMalformedClick, 3, 0, "03,F", 0},
       "line 3: click '03,F' is not C,R with one hexadecimal digit 0 .. F each"},
      // Quoted as the command line quotes: UTF-8 whole, bytes that are not UTF-8 escaped.
      {"accented click",
       "plovix-game 1\nstart dcba\nclick \xC3\xA9,3\nend\n",
       {K::kMalformedClick, 3, 0, "\xC3\xA9,3", 0},
       "line 3: click '\xC3\xA9,3' is not C,R with one hexadecimal digit 0 .. F each"},
      {"click not UTF-8",
       "plovix-game 1\nstart dcba\nclick \xFF,3\nend\n",
       {K::kMalformedClick, 3, 0, "\xFF,3", 0},
       "line 3: click '\\xFF,3' is not C,R with one hexadecimal digit 0 .. F each"},
      {"click off the board",
       "plovix-game 1\nstart dcba\nclick 10,3\nend\n",
       {K::kClickOffBoard, 3, 0, "10,3", 0},
       "line 3: click '10,3' is off the board (column and row are 0 .. F)"},
      {"not a click",
       "plovix-game 1\nstart dcba\nclick 1,1\nclack 1,1\nend\n",
       {K::kBadLine, 4, 0, "clack 1,1", 0},
       "line 4: expected 'click C,R' or 'end', got 'clack 1,1'"},
      {"no end",
       "plovix-game 1\nstart dcba\nclick 1,1\n",
       {K::kEndsBeforeEnd, 4, 0, "", 0},
       "line 4: the file ends here; expected a click or 'end'"},
      {"text after end",
       "plovix-game 1\nstart dcba\nend\n\n",
       {K::kTextAfterEnd, 4, 0, "", 0},
       "line 4: unexpected text after 'end'"},
      {"long line quoted short",
       "plovix-game 1\nstart dcba\n" + std::string(100, 'z') + "\nend\n",
       {K::kBadLine, 3, 0, std::string(100, 'z'), 0},
       "line 3: expected 'click C,R' or 'end', got '" + std::string(40, 'z') + "...'"},
      {"control byte shown",
       std::string("plovix-game 1\nstart dcba\nend\x01\n"),
       {K::kBadLine, 3, 0, "end\x01", 0},
       "line 3: expected 'click C,R' or 'end', got 'end\\x01'"},
      {"escape sequence shown",
       std::string("plovix-game 1\nstart dcba\n\x1B[31mRED\n"),
       {K::kBadLine, 3, 0, "\x1B[31mRED", 0},
       "line 3: expected 'click C,R' or 'end', got '\\x1B[31mRED'"},
      {"too long",
       "plovix-game 1\nstart dcba\n" + std::string(kMaxGameFileBytes, '\n'),
       {K::kGameFileTooLong, 0, 0, "", 16384},
       "longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    // A new fault for each case, so that nothing left by the case before can satisfy the
    // comparison.
    ParseError fault;
    EXPECT_FALSE(ParseGameFile(c.text, &fault)) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_EQ(EnglishText(fault), c.message) << c.name;
  }
}

// What a board text may be, a game file may be too: line ends "\r\n", a byte-order mark
// before the first line, no line end after the last.
TEST(GameFileParse, AcceptsWhatABoardTextAccepts) {
  const GameFile sequence{GameStart{"dcba", TemplateWithSequence("dcba")}, {Click{0, 15}}};
  const GameFile board{GameStart{"", StartTemplate}, {Click{3, 15}}};
  for (const GameFile& file : {sequence, board}) {
    const std::string text = GameFileText(file);
    std::string crlf;
    // Both branches build a std::string because the two results differ in length.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The text ends in a single "\n", so dropping one byte leaves "end" as an unended last line.
    // The "\r\n" form below has to lose two, or a lone "\r" would stay behind.
    const std::string unended = text.substr(0, text.size() - 1);
    const std::string crlf_unended = crlf.substr(0, crlf.size() - 2);
    for (const std::string& variant :
         {crlf, unended, crlf_unended, "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + crlf_unended}) {
      ParseError fault;
      const std::optional<GameFile> read = ParseGameFile(variant, &fault);
      EXPECT_TRUE(read) << PrintableText(variant, 60) << ": " << EnglishText(fault);
      // An empty optional never equals a value, so this comparison is valid even when the check
      // above has failed.
      EXPECT_EQ(read, file) << PrintableText(variant, 60);
    }
  }
}

// A file to be opened may hold a board in place of a game: a game begun on it, no click yet.
// Only a text that is no game file at all is read so; a damaged game file keeps its fault.
TEST(GameFileParse, ABoardOpensAsAGameBegunOnIt) {
  const Board board = RandomBoard({41});
  const GameFile begun{GameStart{"", board}, {}};
  const GameFile saved{GameStart{"dcba", TemplateWithSequence("dcba")}, {Click{0, 15}}};
  Board other = board;
  // The other board differs in this one cell and holds a valid code there, so its board code is
  // well formed and the refusal can only come from the disagreement between text and code.
  other.at(0, 0) = other.at(0, 0) == 'a' ? 'b' : 'a';
  struct Case {
    const char* name;
    std::string text;
    // No value means that the text must be refused; only then is the fault kind below looked at,
    // so the accepted cases leave it at its default.
    std::optional<GameFile> file;
    ParseErrorKind fault;
  };
  const Case cases[] = {
      {"a game file", GameFileText(saved), saved, {}},
      {"a board text", BoardToText(board), begun, {}},
      {"a code", BoardCode(board) + "\n", begun, {}},
      {"the text and its code", BoardAndCodeText(board), begun, {}},
      {"a word", "hello\n", std::nullopt, ParseErrorKind::kNotGameFile},
      {"the text and another board's code", BoardToText(board) + "\n" + BoardCode(other),
       std::nullopt, ParseErrorKind::kNotGameFile},
      {"a later version", "plovix-game 2\n" + BoardToText(board), std::nullopt,
       ParseErrorKind::kUnknownVersion},
      {"a game file with a bad click", "plovix-game 1\nstart dcba\nclick G,0\nend\n", std::nullopt,
       ParseErrorKind::kMalformedClick},
  };
  for (const Case& c : cases) {
    ParseError fault;
    EXPECT_EQ(ParseGameOrBoard(c.text, &fault), c.file) << c.name;
    if (!c.file) {
      EXPECT_EQ(fault.kind, c.fault) << c.name << ": " << EnglishText(fault);
    }
  }
}

// OpenGame, ValidGameFile and WriteGameFile each get the same bad file and must refuse it with the
// same words, the last one adding the path in front.
TEST(GameFileOpen, AnInvalidFileLeavesTheGameAsItWas) {
  using K = ParseErrorKind;
  struct Case {
    const char* name;
    GameFile file;
    ParseError fault;
    std::string error;
  };
  // Columns and rows run from 0 to 15, so {16, 0} is just off the board. It is the second click,
  // and the count of 2 shows that clicks are numbered from 1. The mismatch case names the sequence
  // "dcba" but carries the template without it.
  const Case cases[] = {
      {"refused sequence",
       GameFile{GameStart{"abcd", TemplateWithSequence("abcd")}, {}},
       {K::kRefusedSequence, 0, 0, "abcd", 0},
       "start sequence 'abcd' is refused: Combinaison invalide car elle provoque des clusters"},
      {"sequence and board disagree",
       GameFile{GameStart{"dcba", StartTemplate}, {}},
       {K::kStartBoardMismatch, 0, 0, "", 0},
       "the start board is not the start layout with its sequence"},
      {"bad board code",
       GameFile{GameStart{"", BottomRows({"abx"})}, {}},
       {K::kBoardCharacter, 0, 0, "x", 0},
       "the start board holds 'x' (expected a, b, c, d or ?)"},
      {"click off the board",
       GameFile{GameStart{"dcba", TemplateWithSequence("dcba")}, {{0, 15}, {16, 0}}},
       {K::kClickOffBoard, 0, 0, "", 2},
       "click 2 is off the board"},
  };
  for (const Case& c : cases) {
    // The game under test has a sequence that no case uses, and one click. If OpenGame had taken
    // over the new start before finding the fault, the checks of start, clicks and log would show
    // it.
    Game game = Played(GameStart{"dbac", TemplateWithSequence("dbac")}, {{0, 15}});
    ParseError fault;
    EXPECT_FALSE(OpenGame(game, c.file, &fault)) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_EQ(EnglishText(fault), c.error) << c.name;
    std::string error;
    EXPECT_FALSE(ValidGameFile(c.file, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(game.start().sequence, "dbac") << c.name;
    EXPECT_EQ(game.clicks().size(), 1u) << c.name;
    EXPECT_EQ(game.move_log().size(), 1u) << c.name;

    Folder folder;
    EXPECT_FALSE(WriteGameFile((folder / "x").string(), c.file, &error)) << c.name;
    EXPECT_EQ(error, "cannot save game file '" + (folder / "x").string() + "': " + c.error);
    // The refusal must leave nothing in the folder, not even an empty file.
    EXPECT_TRUE(folder.Names().empty()) << c.name;
  }
}

TEST(GameFileRead, FailuresNameTheFile) {
  Folder folder;
  const std::string missing = (folder / "missing").string();
  const std::string big = (folder / "big").string();
  const std::string bad = (folder / "bad").string();
  const std::string picture = (folder / "picture.png").string();
  // A name that would colour a terminal red is shown escaped, as every user text is.
  const std::string escape = (folder / "a\x1B[31mRED").string();
  // The doubled backslash makes this the visible characters \x1B, where the name above holds the
  // single escape byte.
  const std::string escape_shown = (folder / "a\\x1B[31mRED").string();
  // The text begins as a valid game file and runs far past the 16384-byte limit, so its length is
  // the only fault to report first.
  Put(big, BoardHead() + std::string(1 << 20, 'z'));
  Put(bad, "plovix-game 1\nstart abcd\nend\n");
  // Just as far over the limit, but its first byte is not text, and that fault must win over the
  // length.
  Put(picture, "\x89PNG\r\n\x1A\n" + std::string(1 << 20, 'z'));
  struct Case {
    std::string path;
    // A case has either a system error number or a parse fault. The first kind leaves the fault at
    // its default and the second has error number 0.
    GameFileError error;
    std::string message;
  };
  const ParseError none{};
  // On a POSIX system opening a folder for reading may succeed and only the read then fail with
  // EISDIR, so the folder case covers an error that need not appear at the opening.
  const Case cases[] = {
      {missing, {missing, ENOENT, none}, "game file '" + missing + "': No such file or directory"},
      {folder.path().string(),
       {folder.path().string(), EISDIR, none},
       "game file '" + folder.path().string() + "': Is a directory"},
      {escape,
       {escape, ENOENT, none},
       "game file '" + escape_shown + "': No such file or directory"},
      {big,
       {big, 0, {ParseErrorKind::kGameFileTooLong, 0, 0, "", 16384}},
       "game file '" + big + "': longer than 16384 bytes"},
      {picture,
       {picture, 0, {ParseErrorKind::kNotText, 1, 1, "\x89", 0}},
       "game file '" + picture +
           "': not a game file: line 1, column 1 holds '\\x89', which is "
           "not text"},
      {bad,
       {bad, 0, {ParseErrorKind::kRefusedSequence, 2, 0, "abcd", 0}},
       "game file '" + bad +
           "': line 2: start sequence 'abcd' is refused: Combinaison invalide "
           "car elle provoque des clusters"},
  };
  for (const Case& c : cases) {
    GameFileError error;
    EXPECT_FALSE(ReadGameFile(c.path, &error)) << PrintableText(c.path);
    EXPECT_EQ(error.path, c.error.path);
    EXPECT_EQ(error.system_error, c.error.system_error) << PrintableText(c.path);
    EXPECT_EQ(error.fault, c.error.fault) << PrintableText(c.path);
    EXPECT_EQ(EnglishText(error), c.message);
  }
}

// 39 bytes as text: 14 for the heading, 11 for the start, 10 for the click and 4 for "end". That
// is below the 100-byte limit used further down, while NewFile() is well above it.
GameFile OldFile() {
  return {GameStart{"dcba", TemplateWithSequence("dcba")}, {Click{0, 15}}};
}
// 316 bytes as text: 292 up to the end of the board, two clicks of 10 and 4 for "end". It also
// differs from OldFile() in its kind of start, so the two cannot be mistaken for each other.
GameFile NewFile() {
  return {GameStart{"", StartTemplate}, {Click{1, 15}, Click{2, 15}}};
}

// After a save of NewFile() over OldFile() at `path` failed: the old file is whole and alone
// in its folder.
void ExpectOldFileKept(const Folder& folder, const std::string& path) {
  // Byte for byte, so a file cut short, or one with a new beginning and an old end, fails as well.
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
  // The plain file standing where a folder was expected must keep its one byte.
  EXPECT_EQ(Contents(folder / "file"), "x");
}

TEST(GameFileWrite, AFolderWithoutWritePermissionKeepsTheOldFile) {
  Folder folder;
  const std::string path = (folder / "game").string();
  std::string error;
  // The old file has to be saved while the folder can still be written.
  ASSERT_TRUE(WriteGameFile(path, OldFile(), &error)) << error;
  // Read and search permission stay, so the folder can still be listed and its files opened for
  // the checks at the end; creating, renaming and removing entries is what is refused.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  Put(folder / "probe", "x");
  // Root is not bound by permission bits, so the probe appears and the refusal cannot be provoked;
  // the test is then skipped instead of failing.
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
  // Guards the set-up: a text of 100 bytes or fewer would fit under the limit and the save would
  // succeed.
  ASSERT_GT(GameFileText(NewFile()).size(), 100u);

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process. Once ignored, a write beyond the limit fails with EFBIG,
  // whose text is the "File too large" expected below.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard one stays, which lets an ordinary user raise the soft
  // limit again afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored. The limit
  // holds for the whole process, so it would also hit test output that goes to a file.
  const bool saved = WriteGameFile(path, NewFile(), &error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "cannot save game file '" + path + "': File too large");
  ExpectOldFileKept(folder, path);
}

TEST(GameFileWrite, AGameTooLongToReadBackIsNotSaved) {
  GameFile file{GameStart{"dcba", TemplateWithSequence("dcba")}, {}};
  // The heading takes 14 bytes, the start 11, each click 10 and "end" 4, so 2000 clicks give 14 +
  // 11 + 20000 + 4 = 20029 bytes, the number in the message. Up to 1635 clicks would fit into
  // 16384.
  file.clicks.assign(2000, Click{0, 0});
  Folder folder;
  const std::string path = (folder / "game").string();
  std::string error;
  EXPECT_FALSE(WriteGameFile(path, file, &error));
  EXPECT_EQ(error, "cannot save game file '" + path +
                       "': the game takes 20029 bytes, more than the 16384 a game file may hold");
  EXPECT_TRUE(folder.Names().empty());
}

// The counterpart of the failing saves: the same two files, but now the second save goes through,
// so the new text stands alone at the path and the folder still holds one name.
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
