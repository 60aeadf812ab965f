// SPDX-License-Identifier: GPL-3.0-or-later
// The positions commands run in-process: random boards, codes in place of files, pictures.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/board.h"
#include "core/board_code.h"
#include "core/board_reader.h"
#include "core/random_board.h"
#include "game/board_picture.h"
#include "game/game_file.h"
#include "tests/support/mini_xml.h"

namespace plovix::cli {
namespace {

// Drives the random, code, play, suggest, sweep and render commands through RunCli in the test
// process and compares their exit code, standard output and standard error with what the core
// functions give for the same board. Input reaches a command as an argument, a temporary file or a
// pipe descriptor, and standard input is passed on when a test names no descriptor. Many checks
// run one command twice, once with a file and once with a code, and demand equal output. The tests
// share no variables, but they do share the temporary folder and the process's working directory,
// so each test that creates files also removes them at its end.
RunOutput RunArgs(std::vector<std::string> args, int input_fd = STDIN_FILENO) {
  return RunCli(args, input_fd);
}

// The process id keeps test processes that run at the same time apart, but two tests in one
// process that pass the same name would get the same path. Nothing is created here; the caller
// makes the file or folder and removes it.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "plovix_positions_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode lets "\r\n" and a byte order mark reach the disk unchanged. Opening truncates an
// older file, which lets a loop rewrite one path, and the temporary stream is closed at the end of
// the statement, so a command run next reads the whole text.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Binary mode keeps picture bytes exact, zero bytes included. A file that cannot be opened gives
// an empty string rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CliRandom, PrintsTheSeededBoardAndNamesAChosenSeed) {
  // The three values given to RandomBoard further down match these options in order: seed 2026, 3
  // colours, and true for --no-regions.
  const RunOutput seeded = RunArgs({"random", "--seed=2026", "--colours=3", "--no-regions"});
  ASSERT_EQ(seeded.exit_code, kExitOk) << seeded.err;
  EXPECT_EQ(seeded.out, BoardToText(RandomBoard({2026, 3, true})));
  EXPECT_EQ(seeded.err, "");  // a given seed needs no note

  // Without --seed: the chosen seed is on stderr, and it makes the same board again.
  const RunOutput chosen = RunArgs({"random"});
  ASSERT_EQ(chosen.exit_code, kExitOk);
  const std::string prefix = "plovix-cli: random board of seed ";
  ASSERT_TRUE(chosen.err.starts_with(prefix)) << chosen.err;
  // Cuts the seed out of the note: it starts right after the prefix and ends before the next
  // space. The length is that space's position less the prefix size, because find counts from the
  // start of the whole string.
  const std::string seed =
      chosen.err.substr(prefix.size(), chosen.err.find(' ', prefix.size()) - prefix.size());
  EXPECT_EQ(RunArgs({"random", "--seed=" + seed}).out, chosen.out);

  // This seed is 2^64 - 1, the largest that a 64-bit unsigned integer holds. The JSON carries it
  // in quotes, since a reader that keeps numbers as doubles would round it.
  const RunOutput json = RunArgs({"random", "--seed=18446744073709551615", "--json"});
  ASSERT_EQ(json.exit_code, kExitOk) << json.err;
  const Board board = RandomBoard({18446744073709551615ULL});
  // The first 16 characters of the board text are its top row, so the check pins the order of the
  // fields and the start of the board array without spelling out the other 15 rows.
  EXPECT_TRUE(
      json.out.starts_with("{\"version\": 3, \"seed\": \"18446744073709551615\", "
                           "\"colours\": 4, \"no_regions\": false, \"board\": [\"" +
                           BoardToText(board).substr(0, 16) + "\""))
      << json.out;
  EXPECT_NE(json.out.find("\"code\": \"" + BoardCode(board) + "\"}\n"), std::string::npos);
}

// A code stands for its board wherever a board or a game file is named, and the commands
// print the same as from the file.
TEST(CliCode, ACodeStandsForItsBoardEverywhere) {
  Board board = RandomBoard({5, 4, true});
  // Empties the cells at indices 0, 5, 10 up to 195 whatever lies above them, so blocks can be
  // left with nothing beneath. All 40 indices stay below the board's 256 cells.
  for (int i = 0; i < 40; ++i) board[i * 5] = kEmpty;  // floating blocks are a board too
  const std::string file = TempPath("board.txt");
  WriteFile(file, BoardToText(board));

  const RunOutput code = RunArgs({"code", "--board=" + file});
  ASSERT_EQ(code.exit_code, kExitOk) << code.err;
  EXPECT_EQ(code.out, BoardCode(board) + "\n");
  // Drops the final newline, so that the printed code can be passed back as an option value.
  const std::string text = code.out.substr(0, code.out.size() - 1);
  EXPECT_EQ(RunArgs({"code", "--board=" + text}).out, code.out);
  // The 30 characters compared are the 24 of the JSON up to the code's opening quote, plus the
  // first 6 of the code.
  EXPECT_EQ(RunArgs({"code", "--board=" + text, "--json"}).out.substr(0, 30),
            "{\"version\": 3, \"code\": \"" + text.substr(0, 6));

  EXPECT_EQ(RunArgs({"play", "--board=" + text, "3,F", "0,0"}).out,
            RunArgs({"play", "--board=" + file, "3,F", "0,0"}).out);
  // One thread on both sides keeps thread timing from making two searches of the same board
  // differ.
  EXPECT_EQ(RunArgs({"suggest", "--board=" + text, "--threads=1"}).out,
            RunArgs({"suggest", "--board=" + file, "--threads=1"}).out);
  // As a game: begun on the board, no click yet.
  EXPECT_EQ(RunArgs({"play", "--game=" + text, "3,F", "--json"}).out,
            RunArgs({"play", "--board=" + file, "3,F", "--json"}).out);
  ::unlink(file.c_str());
}

// Puts a carriage return before each newline, so "a\nb" becomes "a\r\nb". It does not look for one
// already there: text that has "\r\n" would come out with "\r\r\n".
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) out.append(c == '\n' ? "\r\n" : std::string(1, c));
  return out;
}

// A board file may hold what the window's "Copier le plateau" copies, or a code alone: every
// command that takes a board reads the same board from it as from its board text.
TEST(CliBoardFile, TakesWhatTheWindowCopiesOrACodeAlone) {
  const Board board = RandomBoard({31});
  const std::string text_file = TempPath("text.txt");
  WriteFile(text_file, BoardToText(board));
  const std::string expected = RunArgs({"play", "--board=" + text_file, "3,F", "0,0"}).out;
  // Without this, a play command that printed nothing for the plain board text would make the
  // comparisons below pass on two empty strings.
  ASSERT_FALSE(expected.empty());
  const std::string code = BoardCode(board);
  const std::string copied = BoardAndCodeText(board);
  // Five spellings of one board: the copied text as it is, the same with a byte order mark and
  // "\r\n" line ends, a code with no line end, a code ended by "\r\n", and a code between blank
  // lines.
  const std::string forms[] = {copied, std::string(kUtf8ByteOrderMark) + Crlf(copied), code,
                               code + "\r\n", "\n" + code + "\n\n"};
  const std::string file = TempPath("given.txt");
  for (const std::string& form : forms) {
    WriteFile(file, form);
    const RunOutput played = RunArgs({"play", "--board=" + file, "3,F", "0,0"});
    EXPECT_EQ(played.exit_code, kExitOk) << played.err;
    EXPECT_EQ(played.out, expected) << form;
    EXPECT_EQ(RunArgs({"code", "--board=" + file}).out, code + "\n") << form;
  }
  WriteFile(file, copied);
  // As a game: begun on the board, no click yet.
  EXPECT_EQ(RunArgs({"play", "--game=" + file, "3,F", "0,0"}).out, expected);
  const RunOutput swept =
      RunArgs({"sweep", "--boards=" + file, "--width=2", "--threads=1", "--no-records"});
  EXPECT_EQ(swept.exit_code, kExitOk) << swept.err;

  // The text and a code that disagree, or a bad code, are named with their line; the hint
  // about ./ is for a code given as the value, not one read from a file.
  Board other = board;
  // Picks a letter that is sure to differ: 'a' becomes 'b', and anything else becomes 'a'. The
  // code of this second board is well formed in itself, so the refusal has to come from comparing
  // it with the text above.
  other.at(0, 15) = other.at(0, 15) == 'a' ? 'b' : 'a';
  struct Refusal {
    std::string text;
    std::string err;
  };
  const Refusal refusals[] = {
      {BoardToText(board) + "\n" + BoardCode(other) + "\n",
       "line 18: the board code names another board than the board text above it"},
      {code.substr(0, 100), "line 1: board code '" + code.substr(0, 100) +
                                "': too short: 100 characters, a code has 108 (cut short when "
                                "copied?)"},
  };
  for (const Refusal& r : refusals) {
    WriteFile(file, r.text);
    const RunOutput refused = RunArgs({"play", "--board=" + file});
    EXPECT_EQ(refused.exit_code, kExitBadInput);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "plovix-cli: board '" + file + "': " + r.err + "\n");
  }
  ::unlink(file.c_str());
  ::unlink(text_file.c_str());
}

// A value that looks like a code is a code even where a file of that name exists; ./ reaches
// the file, whatever it holds.
TEST(CliBoardFile, ACodeValueIsACodeThoughAFileHasItsName) {
  const Board board = RandomBoard({32});
  // A second board, different from the one the code names, lets the output show whether the value
  // or the file was read.
  const Board in_file = RandomBoard({33});
  const std::string code = BoardCode(board);
  const std::string folder = TempPath("code_named");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::array<char, 4096> here{};
  // The working directory belongs to the whole process, so it is saved before the move. Up to the
  // chdir that goes back there is no assertion, since a fatal one would return from the test and
  // leave later tests running inside this folder.
  ASSERT_NE(::getcwd(here.data(), here.size()), nullptr);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  WriteFile(code, BoardToText(in_file));
  const RunOutput as_code = RunArgs({"code", "--board=" + code});
  const RunOutput as_file = RunArgs({"code", "--board=./" + code});
  ::unlink(code.c_str());
  // The unlink before this uses a relative name and so has to come first; rmdir then needs the
  // folder empty. The results are compared after the return, when a failed check can no longer
  // skip the clean-up.
  ASSERT_EQ(::chdir(here.data()), 0);
  ::rmdir(folder.c_str());
  EXPECT_EQ(as_code.out, code + "\n") << as_code.err;
  EXPECT_EQ(as_file.out, BoardCode(in_file) + "\n") << as_file.err;
}

TEST(CliCode, RefusesABadCodeAsBadInputAndSaysWhy) {
  const std::string code = BoardCode(StartTemplate);
  std::string changed = code;
  // Swaps one character for another that is sure to differ while the length stays 108, so neither
  // the length nor the P1 start gives the change away and the check has to find it.
  changed[50] = changed[50] == 'A' ? 'B' : 'A';
  struct Case {
    std::string value;
    std::string why;
  };
  const std::array<Case, 4> kCases = {{
      {changed, "its check does not match: a character was changed or mistyped"},
      {code.substr(0, 100), "too short: 100 characters, a code has 108 (cut short when copied?)"},
      {code + "A", "too long: 109 characters, a code has 108"},
      {"P2" + code.substr(2), "not a code this version reads (codes start with P1)"},
  }};
  for (const Case& c : kCases) {
    // Both options refuse a bad code with the same words, and the message speaks of a board code
    // even when the value came through --game.
    for (const std::string option : {"--board=", "--game="}) {
      const RunOutput refused = RunArgs({"play", option + c.value});
      EXPECT_EQ(refused.exit_code, kExitBadInput);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, "plovix-cli: board code '" + c.value + "': " + c.why +
                                 " (to read a file of that name, write ./ before it)\n");
    }
  }
}

TEST(CliCode, ReadsTheBoardFromStandardInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = BoardToText(TemplateWithSequence("dcba"));
  // The write comes before anything reads the pipe, which works because the text, 16 rows of 16
  // cells and a newline, or 272 bytes, fits in the pipe's buffer. A text larger than the buffer
  // would block here for good.
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // The write end has to be closed before the command runs; while it stays open, a reader that
  // waits for the end of input never sees it.
  close(fds[1]);
  const RunOutput code = RunArgs({"code", "--board=-"}, fds[0]);
  close(fds[0]);
  EXPECT_EQ(code.out, BoardCode(TemplateWithSequence("dcba")) + "\n") << code.err;
}

// Each refusal of the grammar: exit 2, nothing printed, the fault named.
TEST(CliPositions, RefusesWhatTheCommandsCannotTake) {
  const std::string code = BoardCode(StartTemplate);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The seed cases include a minus sign and a leading space, both of which strtoull would take,
  // and 2^64, one past the largest value. Names such as g and x.svg are not created by the test,
  // so the expected messages concern the arguments and not files. In the --line case, 3,F is click
  // 1 and the refused 10,0 is click 2: a coordinate is one hexadecimal digit, so column ten would
  // be A.
  const std::vector<Case> cases = {
      {{"random", "--seed=-1"},
       "option --seed needs a whole number 0 .. 18446744073709551615: "
       "'--seed=-1'"},
      {{"random", "--seed=18446744073709551616"},
       "option --seed needs a whole number 0 .. 18446744073709551615: "
       "'--seed=18446744073709551616'"},
      {{"random", "--seed= 1"},
       "option --seed needs a whole number 0 .. 18446744073709551615: '--seed= 1'"},
      {{"random", "--colours=5"}, "option --colours needs 2, 3 or 4: '--colours=5'"},
      {{"random", "x"}, "unexpected argument 'x' for random"},
      {{"play", "dcba", "--seed=1"}, "unknown option '--seed=1' for play"},
      {{"code"}, "code needs --board=FILE, --board=CODE or --board=-"},
      {{"render", "--board=" + code}, "render needs --output=FILE or --output=-"},
      {{"render", "--board=" + code, "--output=x"},
       "render needs --format=svg or --format=png (or an --output name ending in .svg or .png)"},
      {{"render", "--board=" + code, "--game=g", "--output=x.svg"},
       "render takes --board or --game, not both"},
      {{"render", "--game=g", "--line=0,0", "--output=x.svg"},
       "render draws the clicks of --game: not with --line"},
      {{"render", "--board=" + code, "--line=3,F,0", "--output=x.svg"},
       "option --line needs C,R pairs, got 3 coordinates: '--line=3,F,0'"},
      {{"render", "--board=" + code, "--line=3,F 10,0", "--output=x.svg"},
       "option --line, click 2: move '10,0' is off the board (column and row are 0 .. F)"},
      {{"render", "--board=" + code, "--format=gif", "--output=x"},
       "unknown picture format '--format=gif' (svg or png)"},
  };
  for (const Case& c : cases) {
    const RunOutput refused = RunArgs(c.args);
    EXPECT_EQ(refused.exit_code, kExitBadInput) << c.args[0];
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "plovix-cli: " + c.err + "\n");
  }
}

// The SVG on standard output, read back: every cell's code as the board has it, the line's
// markers numbered in order; with --game, the game's start board and clicks.
TEST(CliRender, SvgShowsTheBoardAndTheLine) {
  const Board board = RandomBoard({77, 4, true});
  const std::string game = TempPath("line.plovix");
  std::string error;
  ASSERT_TRUE(
      WriteGameFile(game, GameFile{GameStart{"", board}, {{3, 15}, {3, 15}, {9, 2}}}, &error))
      << error;
  // The same three clicks given in two ways: F in --line is the 15 stored in the game file. One
  // set of checks then serves both runs.
  const std::vector<std::vector<std::string>> runs = {
      {"render", "--board=" + BoardCode(board), "--line=3,F 3,F 9,2", "--format=svg", "--output=-"},
      {"render", "--game=" + game, "--output=-", "--format=svg"},
  };
  for (const auto& args : runs) {
    const RunOutput svg = RunArgs(args);
    ASSERT_EQ(svg.exit_code, kExitOk) << svg.err;
    const auto root = plovix::testing::XmlReader::Parse(svg.out, &error);
    ASSERT_TRUE(root) << error;
    // These point at elements of the parsed tree, so root has to stay in scope for as long as they
    // are read.
    std::vector<const plovix::testing::XmlElement*> cells, markers;
    root->FindAll("rect", "class", "cell", cells);
    ASSERT_EQ(cells.size(), 256u);
    for (const auto* cell : cells) {
      const int col = std::stoi(cell->Attribute("data-col"));
      const int row = std::stoi(cell->Attribute("data-row"));
      EXPECT_EQ(cell->Attribute("data-code"), std::string(1, board.at(col, row)));
    }
    root->FindAll("g", "class", "click", markers);
    // Three clicks give two markers, because clicks 1 and 2 fall on the same cell and share the
    // label "1,2". The assertion also guards the two indexed reads that follow.
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->Attribute("data-label"), "3");  // row 2 comes first
    EXPECT_EQ(markers[1]->Attribute("data-label"), "1,2");
  }
  ::unlink(game.c_str());
}

TEST(CliRender, PngFileHoldsTheBoardsColours) {
  const Board board = TemplateWithSequence("dcba");
  const std::string path = TempPath("board.png");
  // No --format is given: the .png ending of the output name chooses it.
  const RunOutput run = RunArgs({"render", "--board=" + BoardCode(board), "--output=" + path});
  ASSERT_EQ(run.exit_code, kExitOk) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string bytes = ReadFile(path);
  png_image image;
  // libpng's simplified reader wants the structure zeroed and its version set before the read
  // begins. The output format is set after the header is read and before the buffer is sized, as
  // PNG_IMAGE_SIZE works from the format, width and height.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // The default cell of 32 pixels and its margin of 16.
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      // Takes the pixel at the middle of the cell, away from its edges: margin 16, plus 32 for
      // each cell before it, plus half a cell. Column 1, row 2 gives x = 16 + 32 + 16 = 64 and y =
      // 16 + 64 + 16 = 96. The factor 3 is the bytes of one RGB pixel, with rows packed without
      // padding.
      const auto at =
          static_cast<std::size_t>((16 + row * 32 + 16) * image.width + 16 + col * 32 + 16) * 3;
      const Rgb expected = PictureColour(board.at(col, row));
      // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
      // the commas inside Rgb{...} would split the macro's arguments.
      EXPECT_EQ((Rgb{rgb[at], rgb[at + 1], rgb[at + 2]}), expected) << col << "," << row;
    }
  }
  ::unlink(path.c_str());

  const RunOutput unwritable =
      RunArgs({"render", "--board=" + BoardCode(board), "--output=/nonexistent/dir/board.png"});
  EXPECT_EQ(unwritable.exit_code, kExitOutputFailed);
  EXPECT_EQ(unwritable.err,
            "plovix-cli: cannot write picture '/nonexistent/dir/board.png': No such file or "
            "directory\n");

  // A picture replaces a file whole, as a save does: a folder in its place is refused as it is.
  const std::string folder = TempPath("picture-folder.png");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const RunOutput onto_folder =
      RunArgs({"render", "--board=" + BoardCode(board), "--output=" + folder});
  EXPECT_EQ(onto_folder.exit_code, kExitOutputFailed);
  EXPECT_NE(onto_folder.err.find("not a regular file"), std::string::npos) << onto_folder.err;
  // rmdir succeeds only on an empty folder that exists, so this shows that the folder was neither
  // replaced nor given a stray file, and it cleans up as well.
  EXPECT_EQ(::rmdir(folder.c_str()), 0) << "the folder is left as it was";
}

}  // namespace
}  // namespace plovix::cli
