// The real plovix-cli binary: its output formats, exit codes and refusals.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/support/board_builder.h"
#include "tests/support/sanitizer.h"

extern char** environ;

namespace plovix {
namespace {

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "plovix_cli_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the binary with `args`, `input` on its standard input; captures both outputs. With
// `address_space_kib`, the child runs under that RLIMIT_AS (set by the shell before exec).
CliRun RunCli(const std::vector<std::string>& args, const std::string& input = "",
              std::optional<long> address_space_kib = std::nullopt) {
  const std::string in = TempPath("in"), out = TempPath("out"), err = TempPath("err");
  WriteFile(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_text = {PLOVIX_CLI_PATH};
  if (address_space_kib) {
    argv_text = {"/bin/sh", "-c",
                 "ulimit -v " + std::to_string(*address_space_kib) + " && exec \"$0\" \"$@\"",
                 PLOVIX_CLI_PATH};
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  CliRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  for (const std::string* path : {&in, &out, &err}) std::remove(path->c_str());
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string StartBoardText() {
  return BoardToText(TemplateWithSequence("dcba"));
}

TEST(CliSequences, ListsTheAcceptedSequencesInCodeOrder) {
  const CliRun run = RunCli({"sequences"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.err.empty());
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 91u);
  EXPECT_EQ(lines.front(), "baab");
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  EXPECT_TRUE(std::adjacent_find(lines.begin(), lines.end()) == lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "dcba"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "abcd"), lines.end());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.size() == 4 &&
                std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'd'; }))
        << line;
  }
}

TEST(CliSolve, PlaysToTheEndAndPrintsTheLog) {
  // Every move on this row removes one block and each candidate's line empties it, so the
  // first candidate in scan order is played each time: the solve clicks from the left.
  const std::string row = BoardToText(testing::BottomRows({"ababa"}));
  const std::string expected =
      "0,F = F0\n1,F = F1\n2,F = F2\n3,F = F3\n4,F = F4\nTotal Hits: 5\nBlocs left: 0\n";
  const CliRun from_stdin = RunCli({"solve", "--board=-"}, row);
  EXPECT_EQ(from_stdin.code, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, expected);
  EXPECT_TRUE(from_stdin.err.empty());

  const std::string path = TempPath("row.txt");
  WriteFile(path, row);
  EXPECT_EQ(RunCli({"solve", "--board=" + path}).out, expected);
  std::remove(path.c_str());

  const CliRun json = RunCli({"solve", "--board=-", "--json"}, row);
  EXPECT_EQ(json.out,
            "{\"moves\": [\"0,F = F0\", \"1,F = F1\", \"2,F = F2\", \"3,F = F3\", \"4,F = F4\"], "
            "\"total_hits\": 5, \"blocks_left\": 0, \"end\": \"board_empty\"}\n");
}

// The beam's line is printed as the live rules replayed it: the log lines, their count and an
// empty board agree with a replay through play.
TEST(CliSolve, BeamStrategyPrintsAReplayedClear) {
  const CliRun run = RunCli({"solve", "dcba", "--strategy=beam", "--width=32", "--threads=2"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "Blocs left: 0");
  const std::size_t hits = lines.size() - 2;
  EXPECT_EQ(lines[hits], "Total Hits: " + std::to_string(hits));
  std::vector<std::string> play = {"play", "dcba"};
  for (std::size_t i = 0; i < hits; ++i) {
    ASSERT_EQ(lines[i].size(), 8u) << lines[i];  // "D,F = FD"
    play.push_back(lines[i].substr(0, 3));
  }
  const CliRun replay = RunCli(play);
  EXPECT_NE(replay.out.find("Blocs left: 0\nTotal Hits: " + std::to_string(hits) + "\n"),
            std::string::npos)
      << replay.out;

  const CliRun json =
      RunCli({"solve", "dcba", "--strategy=beam", "--width=32", "--threads=1", "--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_NE(json.out.find("\"total_hits\": " + std::to_string(hits) +
                          ", \"blocks_left\": 0, \"end\": \"board_empty\"}"),
            std::string::npos)
      << json.out;

  // A board from a file may hold holes and clusters; a time limit still ends on a clear.
  Board holes = testing::BottomRows({"aabbc", "?ab?c", "cca?c", "a??bb"});
  const CliRun board =
      RunCli({"solve", "--board=-", "--strategy=beam", "--time-limit=30"}, BoardToText(holes));
  ASSERT_EQ(board.code, 0) << board.err;
  EXPECT_NE(board.out.find("Blocs left: 0\n"), std::string::npos) << board.out;
}

TEST(CliSolve, StartBoardSignature) {
  // Depth 3 from 25 blocks down, 2 above (the full defaults take far longer with the literal
  // engine). The count of hits and the moves pin the look-ahead, its leftover scores and
  // the tie rules.
  const CliRun run = RunCli({"solve", "dcba", "--depth-triggers=256,256,25,0,0"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[0], "D,F = FD");
  EXPECT_EQ(lines[35], "Total Hits: 35");
  EXPECT_EQ(lines[36], "Blocs left: 0");
  // Each log line is "C,R = RC" in hexadecimal digits.
  const std::string hex = "0123456789ABCDEF";
  for (std::size_t i = 0; i < 35; ++i) {
    const std::string& line = lines[i];
    ASSERT_EQ(line.size(), 8u) << line;
    EXPECT_NE(hex.find(line[0]), std::string::npos) << line;
    EXPECT_NE(hex.find(line[2]), std::string::npos) << line;
    EXPECT_EQ(line.substr(1, 1) + line.substr(3, 3), ", = ") << line;
    EXPECT_EQ(line[6], line[2]) << line;
    EXPECT_EQ(line[7], line[0]) << line;
  }
}

TEST(CliSolve, TheSameGameOnAnyNumberOfThreads) {
  // The full default thresholds: the solve plays exactly the same moves on one thread as on
  // several, and as the default (one per hardware thread).
  const CliRun one = RunCli({"solve", "dcba", "--threads=1"});
  ASSERT_EQ(one.code, 0) << one.err;
  EXPECT_NE(one.out.find("Blocs left: 0\n"), std::string::npos) << one.out;
  for (const char* threads : {"--threads=3", "--threads=16"}) {
    EXPECT_EQ(RunCli({"solve", "dcba", threads}).out, one.out) << threads;
  }
  EXPECT_EQ(RunCli({"solve", "dcba"}).out, one.out);
  const CliRun suggest = RunCli({"suggest", "--board=-", "--threads=2"}, StartBoardText());
  EXPECT_EQ(suggest.out, RunCli({"suggest", "--board=-", "--threads=1"}, StartBoardText()).out);
}

TEST(CliSolve, StopsWhenNoLineIsSearched) {
  const CliRun run =
      RunCli({"solve", "dcba", "--line-triggers=-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "Total Hits: 0\nBlocs left: 256\n");
}

TEST(CliSuggest, PrintsTheStoredPlan) {
  const CliRun start = RunCli({"suggest", "--board=-"}, StartBoardText());
  EXPECT_EQ(start.code, 0) << start.err;
  EXPECT_EQ(start.out,
            "Depth: 2\nLines: 2\nBlocs left: 94\nStep 0: 13 15 105\nStep 1: 5 14 57\n"
            "Step 2: -1 -1 65535\nStep 3: -1 -1 65535\nStep 4: -1 -1 65535\n");

  const std::string empty = BoardToText(testing::EmptyBoard());
  const CliRun none = RunCli({"suggest", "--board=-"}, empty);
  std::string expected = "Depth: 5\nLines: 16\nBlocs left: 65535\n";
  for (int i = 0; i < 5; ++i) expected += "Step " + std::to_string(i) + ": -1 -1 65535\n";
  EXPECT_EQ(none.out, expected);

  // Every trigger value goes through the settings dialog's conversion.
  const CliRun converted =
      RunCli({"suggest", "--board=-", "--depth-triggers=$100,+256, 25,$14,-1", "--json"}, empty);
  EXPECT_EQ(converted.code, 0) << converted.err;
  EXPECT_EQ(converted.out.rfind("{\"depth\": 4, \"lines\": 16, \"blocks_left\": 65535, \"plan\": "
                                "[{\"col\": -1, \"row\": -1, \"score\": 65535}, ",
                                0),
            0u)
      << converted.out;
}

TEST(CliSuggest, AcceptsCrLfAndAMissingFinalNewline) {
  std::string crlf;
  for (const std::string& line : Lines(StartBoardText())) crlf += line + "\r\n";
  std::string bare = StartBoardText();
  bare.pop_back();
  const std::string expected = RunCli({"suggest", "--board=-"}, StartBoardText()).out;
  EXPECT_EQ(RunCli({"suggest", "--board=-"}, crlf).out, expected);
  EXPECT_EQ(RunCli({"suggest", "--board=-"}, bare).out, expected);
}

TEST(CliPlay, PrintsTheBoardAndCounters) {
  // The second click hits the cell that the first one's fall emptied.
  const CliRun run = RunCli({"play", "dcba", "0,F", "0,0"});
  EXPECT_EQ(run.code, 0) << run.err;
  Board expected = TemplateWithSequence("dcba");
  for (int row = 15; row > 0; --row) expected.at(0, row) = expected.at(0, row - 1);
  expected.at(0, 0) = kEmpty;
  EXPECT_EQ(run.out,
            BoardToText(expected) + "Show Grid Penalty: 1010\nBlocs left: 255\nTotal Hits: 1\n");

  const CliRun none = RunCli({"play", "dcba"});
  EXPECT_EQ(none.out,
            StartBoardText() + "Show Grid Penalty: 1012\nBlocs left: 256\nTotal Hits: 0\n");

  const CliRun json = RunCli({"play", "dcba", "0,F", "0,0", "--json"});
  EXPECT_NE(json.out.find("\"penalty\": 1010, \"blocks_left\": 255, \"total_hits\": 1, "
                          "\"log\": [\"0,F = F0\", \"0,0 = 00\"]}"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.rfind("{\"board\": [\"?dbdcdbdddcbdbab\", ", 0), 0u) << json.out;
}

TEST(CliHelp, PrintsUsageAndSucceeds) {
  for (const char* flag : {"--help", "-h"}) {
    const CliRun run = RunCli({"solve", flag});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.rfind("Usage: plovix-cli", 0), 0u);
    EXPECT_TRUE(run.err.empty());
  }
}

TEST(CliErrors, BadInputIsOneLineOnStderrAndExitTwo) {
  std::string bad_cell = StartBoardText();
  bad_cell[2 * 17 + 4] = 'x';  // line 3, column 5
  std::string short_line = StartBoardText();
  short_line.erase(5 * 17, 1);  // line 6 loses a character
  // A directory opens like a file on Linux; only the read fails.
  const std::string directory = TempPath("board_dir");
  mkdir(directory.c_str(), 0700);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string named;  // text the message must quote or name
  };
  const Case cases[] = {
      {{}, "", "no command"},
      {{"frobnicate"}, "", "'frobnicate'"},
      {{"solve", "dcba", "--frob"}, "", "'--frob'"},
      {{"solve", "dcba", "--threads=0"}, "", "'--threads=0'"},
      {{"solve", "dcba", "--threads=two"}, "", "'--threads=two'"},
      {{"solve", "dcba", "--strategy=greedy"}, "", "'--strategy=greedy'"},
      {{"solve", "dcba", "--strategy=beam", "--width=0"}, "", "'--width=0'"},
      {{"solve", "dcba", "--strategy=beam", "--width=-5"}, "", "'--width=-5'"},
      {{"solve", "dcba", "--strategy=beam", "--width=99999999"}, "", "'--width=99999999'"},
      {{"solve", "dcba", "--strategy=beam", "--time-limit=0"}, "", "'--time-limit=0'"},
      {{"solve", "dcba", "--strategy=beam", "--time-limit=1s"}, "", "'--time-limit=1s'"},
      {{"solve", "dcba", "--width=64"}, "", "'--width=64'"},
      {{"solve", "dcba", "--time-limit=5", "--strategy=lookahead"}, "", "'--time-limit=5'"},
      {{"suggest", "--board=-", "--strategy=beam"}, "", "'--strategy=beam'"},
      {{"play", "dcba", "--threads=4"}, "", "'--threads=4'"},
      {{"solve", "dcba", "--threads=257"}, "", "'--threads=257'"},
      {{"suggest", "--board=-", "--threads=-2"}, StartBoardText(), "'--threads=-2'"},
      {{"suggest", "--board=-", "--threads= 4"}, StartBoardText(), "'--threads= 4'"},
      {{"solve", "dcba", "--threads="}, "", "'--threads='"},
      {{"solve", "dcba", "--threads"}, "", "'--threads'"},
      {{"play", "dcb"}, "", "'dcb'"},
      {{"solve", "dcbae"}, "", "'dcbae'"},
      {{"solve", "dcbe"}, "", "'e'"},
      {{"solve", "dcba", "--depth-triggers=1,2,3"}, "", "'1,2,3'"},
      {{"solve", "dcba", "--line-triggers=1,2"}, "", "'1,2'"},
      {{"solve", "dcba", "--depth-triggers=256,256,25,20,15 "}, "", "'15 '"},
      {{"solve", "dcba", "--depth-triggers=256,256,x,20,15"}, "", "'x'"},
      {{"suggest", "--board=-"}, bad_cell, "line 3, column 5"},
      {{"suggest", "--board=-"}, short_line, "line 6"},
      {{"suggest", "--board=-"}, "", "0 lines"},
      {{"solve", "--board=/nonexistent/board.txt"}, "", "'/nonexistent/board.txt'"},
      {{"play", "dcba", "3F"}, "", "'3F'"},
      {{"play", "dcba", "3,G"}, "", "'3,G'"},
      {{"play", "dcba", "10,0"}, "", "'10,0'"},
      {{"solve", "dcba", "--json=1"}, "", "'--json=1'"},
      {{"play", "dcba", "--board=-"}, "", "'--board=-'"},
      {{"suggest", "--board="}, "", "'--board='"},
      {{"suggest", "--board=" + directory}, "", "'" + directory + "'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,2147483648"}, "", "'2147483648'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,-2147483649"}, "", "'-2147483649'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,$123456789"}, "", "'$123456789'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,-$1F"}, "", "'-$1F'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,$"}, "", "'$'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,\u00E9"}, "", "'\u00E9'"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, c.input);
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    EXPECT_EQ(run.code, 2) << joined;
    EXPECT_TRUE(run.out.empty()) << joined;
    EXPECT_EQ(Lines(run.err).size(), 1u) << joined << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << joined << ": " << run.err;
  }
  rmdir(directory.c_str());
}

// A file that exists but cannot be opened; root reads any file, so the case needs a user.
TEST(CliErrors, UnreadableBoardFileIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root can read a file without permissions";
  const std::string path = TempPath("locked.txt");
  WriteFile(path, StartBoardText());
  chmod(path.c_str(), 0);
  const CliRun run = RunCli({"suggest", "--board=" + path});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("'" + path + "'"), std::string::npos) << run.err;
  std::remove(path.c_str());
}

TEST(CliErrors, RefusedSequenceExitsThree) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"solve", "abcd"}, {"play", "abcd", "0,F"}, {"play", "aaaa"}}) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.code, 3) << args[1];
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err, "Combinaison invalide car elle provoque des clusters\n");
  }
}

// Under an address-space limit the test sets, a search that cannot have its memory or its
// threads ends at once with exit 4 and one line naming what to lower, never an abort.
// Sanitizer runtimes reserve far more address space than any such limit allows.
TEST(CliMemory, WhatCannotFitIsRefusedWithExitFour) {
  if (testing::kSanitized) GTEST_SKIP() << "a sanitizer cannot run under a low ulimit -v";
  struct Case {
    std::vector<std::string> args;
    long limit_kib;
    std::vector<std::string> named;  // texts the message must hold
  };
  const Case cases[] = {
      // Estimated at gigabytes: refused before the search starts.
      {{"solve", "dcba", "--strategy=beam", "--width=1048576", "--threads=1"},
       200000,
       {"MiB", "--width", "--threads"}},
      // Sixteen threads' allocator arenas alone would take the whole limit.
      {{"solve", "dcba", "--strategy=beam", "--threads=16"}, 1000000, {"MiB", "fewer --threads"}},
      {{"solve", "dcba", "--strategy=beam", "--time-limit=10", "--threads=16"},
       1000000,
       {"MiB", "fewer --threads"}},
      // 256 thread stacks do not fit: the pool cannot start.
      {{"solve", "dcba", "--threads=256"}, 400000, {"threads", "fewer --threads"}},
      {{"suggest", "--board=-", "--threads=256"}, 400000, {"threads", "fewer --threads"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    const CliRun run = RunCli(c.args, StartBoardText(), c.limit_kib);
    EXPECT_EQ(run.code, 4) << joined << run.err;
    EXPECT_TRUE(run.out.empty()) << joined;
    ASSERT_EQ(Lines(run.err).size(), 1u) << joined << run.err;
    EXPECT_EQ(run.err.rfind("plovix-cli: ", 0), 0u) << run.err;
    for (const std::string& text : c.named) {
      EXPECT_NE(run.err.find(text), std::string::npos) << joined << ": " << run.err;
    }
  }
}

// Without --width the widths are narrowed to what the limit leaves, said in one line on
// standard error; the game is played and printed as usual.
TEST(CliMemory, WidthsAreNarrowedToFitTheLimit) {
  if (testing::kSanitized) GTEST_SKIP() << "a sanitizer cannot run under a low ulimit -v";
  const CliRun run = RunCli({"solve", "dcba", "--strategy=beam", "--threads=1"}, "", 30000);
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 1u) << run.err;
  EXPECT_NE(err[0].find(" MiB available: beam widths narrowed to "), std::string::npos) << err[0];
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.back(), "Blocs left: 0");
  EXPECT_EQ(out[out.size() - 2].rfind("Total Hits: ", 0), 0u);
}

}  // namespace
}  // namespace plovix
