// SPDX-License-Identifier: GPL-3.0-or-later
// The real plovix-cli binary: its output formats, exit codes and refusals.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/board.h"
#include "core/version.h"
#include "tests/support/board_builder.h"
#include "tests/support/hang_guard.h"
#include "tests/support/library_files.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace plovix {
namespace {

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
  int signal = 0;     // the signal that ended it, if one did
  bool hung = false;  // killed by the hang guard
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

// Where the child's standard output goes.
// kBrokenPipe: with SIGPIPE ignored, as a caller may run it; kBrokenPipeSignalled: with
// SIGPIPE at its default, as a shell runs it. kPipe: a pipe the test reads (SpawnedCli::pipe).
enum class Stdout { kFile, kDevFull, kClosed, kBrokenPipe, kBrokenPipeSignalled, kPipe };

struct SpawnSetup {
  std::string input;                 // written to a file that becomes standard input
  std::string stdin_path;            // or this file instead, when not empty
  Stdout stdout_to = Stdout::kFile;  // kFile: captured into CliRun::out
  int hang_guard_seconds = 0;        // 0: wait as long as the run takes
  // The child's RLIMIT_AS in KiB, set by the shell before exec.
  std::optional<long> address_space_kib;
};

// Waits for `pid`; past `seconds` (if not 0) kills it and returns false: a hang.
bool WaitFor(pid_t pid, int seconds, int* status) {
  if (seconds > 0) {
    // By the system call: this glibc's <sys/pidfd.h> lacks C linkage for C++.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
      pollfd ready{pidfd, POLLIN, 0};
      const int polled = poll(&ready, 1, seconds * 1000);
      close(pidfd);
      if (polled == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
        return false;
      }
    }
  }
  waitpid(pid, status, 0);
  return true;
}

// A child started by SpawnCli, its standard streams in files until FinishCli collects them.
struct SpawnedCli {
  pid_t pid = -1;  // -1: it could not be started
  std::string in, out, err;
  int pipe = -1;  // Stdout::kPipe: the read end of its standard output, the test's to close
};

// Starts the binary with `args` as `setup` says, with the default SIGINT, SIGTERM and SIGHUP and
// no signal blocked, whatever the test runner left (a shell's background job ignores SIGINT,
// nohup SIGHUP).
SpawnedCli SpawnCli(const std::vector<std::string>& args, const SpawnSetup& setup) {
  SpawnedCli child;
  child.in = TempPath("in");
  child.out = TempPath("out");
  child.err = TempPath("err");
  WriteFile(child.in, setup.input);
  const std::string& stdin_path = setup.stdin_path.empty() ? child.in : setup.stdin_path;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  int pipe_ends[2] = {-1, -1};
  switch (setup.stdout_to) {
    case Stdout::kFile:
      posix_spawn_file_actions_addopen(&actions, 1, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
      break;
    case Stdout::kDevFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Stdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Stdout::kPipe:
      if (pipe2(pipe_ends, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        child.pipe = pipe_ends[0];
      }
      break;
    case Stdout::kBrokenPipe:
    case Stdout::kBrokenPipeSignalled:
      // The read end is closed before the child starts: every write fails with EPIPE.
      if (pipe2(pipe_ends, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        close(pipe_ends[0]);
      }
      break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  if (setup.stdout_to == Stdout::kBrokenPipeSignalled) sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> argv_text = {PLOVIX_CLI_PATH};
  if (setup.address_space_kib) {
    argv_text = {"/bin/sh", "-c",
                 "ulimit -v " + std::to_string(*setup.address_space_kib) + " && exec \"$0\" \"$@\"",
                 PLOVIX_CLI_PATH};
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // An ignored signal stays ignored across exec: the child writes with SIGPIPE ignored.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  const bool ignore_sigpipe = setup.stdout_to == Stdout::kBrokenPipe;
  if (ignore_sigpipe) sigaction(SIGPIPE, &ignore, &previous);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
    child.pid = pid;
  }
  if (ignore_sigpipe) sigaction(SIGPIPE, &previous, nullptr);
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Waits for the child (past `hang_guard_seconds`, if not 0, kills it: a hang), then captures
// both outputs and removes the files.
CliRun FinishCli(const SpawnedCli& child, int hang_guard_seconds) {
  CliRun run;
  if (child.pid > 0) {
    int status = 0;
    run.hung = !WaitFor(child.pid, hang_guard_seconds, &status);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  run.out = ReadFile(child.out);
  run.err = ReadFile(child.err);
  for (const std::string* path : {&child.in, &child.out, &child.err}) std::remove(path->c_str());
  return run;
}

// Runs the binary with `args` as `setup` says; captures both outputs.
CliRun RunCliWith(const std::vector<std::string>& args, const SpawnSetup& setup) {
  return FinishCli(SpawnCli(args, setup), setup.hang_guard_seconds);
}

// Runs the binary with `args`, `input` on its standard input; captures both outputs. With
// `address_space_kib`, the child runs under that RLIMIT_AS.
CliRun RunCli(const std::vector<std::string>& args, const std::string& input = "",
              std::optional<long> address_space_kib = std::nullopt) {
  SpawnSetup setup;
  setup.input = input;
  setup.address_space_kib = address_space_kib;
  return RunCliWith(args, setup);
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
  EXPECT_EQ(
      json.out,
      "{\"version\": 3, \"moves\": ["
      "{\"col\": 0, \"row\": 15, \"cell\": 240, \"click\": \"0,F\", \"text\": \"0,F = F0\"}, "
      "{\"col\": 1, \"row\": 15, \"cell\": 241, \"click\": \"1,F\", \"text\": \"1,F = F1\"}, "
      "{\"col\": 2, \"row\": 15, \"cell\": 242, \"click\": \"2,F\", \"text\": \"2,F = F2\"}, "
      "{\"col\": 3, \"row\": 15, \"cell\": 243, \"click\": \"3,F\", \"text\": \"3,F = F3\"}, "
      "{\"col\": 4, \"row\": 15, \"cell\": 244, \"click\": \"4,F\", \"text\": \"4,F = F4\"}], "
      "\"total_hits\": 5, \"blocks_left\": 0, \"end\": \"board_empty\"}\n");
}

// Checks that `out` is solve's text of a clear of `sequence`: its log lines, "Total Hits: N"
// with N their count and "Blocs left: 0", and that play replays the logged moves to an empty
// board in N hits. Returns N, or 0 when the text is not such.
std::size_t ExpectAReplayedClear(const std::string& sequence, const std::string& out,
                                 const std::string& what) {
  const std::vector<std::string> lines = Lines(out);
  if (lines.size() < 3) {
    ADD_FAILURE() << what << ": not a solve's text: " << out;
    return 0;
  }
  EXPECT_EQ(lines.back(), "Blocs left: 0") << what;
  const std::size_t hits = lines.size() - 2;
  EXPECT_EQ(lines[hits], "Total Hits: " + std::to_string(hits)) << what;
  std::vector<std::string> play = {"play", sequence};
  for (std::size_t i = 0; i < hits; ++i) {
    if (lines[i].size() != 8) {  // "D,F = FD"
      ADD_FAILURE() << what << ": not a log line: " << lines[i];
      return 0;
    }
    play.push_back(lines[i].substr(0, 3));
  }
  const CliRun replay = RunCli(play);
  EXPECT_NE(replay.out.find("Blocs left: 0\nTotal Hits: " + std::to_string(hits) + "\n"),
            std::string::npos)
      << what << ": " << replay.out;
  return hits;
}

// Standard error is a pipe here: the progress comes only with --progress, as plain lines,
// and the line printed is the same.
TEST(CliSolve, ProgressIntoAPipeOnlyWhenAsked) {
  const std::vector<std::string> args = {"solve",      "dcba",        "--strategy=beam",
                                         "--width=32", "--threads=2", "--no-records"};
  const CliRun quiet = RunCli(args);
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
  std::vector<std::string> asked = args;
  asked.push_back("--progress");
  const CliRun run = RunCli(asked);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, quiet.out);
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("beam width 32: hit ", 0), 0u) << line;
}

// The beam's line is printed as the live rules replayed it: the log lines, their count and an
// empty board agree with a replay through play.
TEST(CliSolve, BeamStrategyPrintsAReplayedClear) {
  const CliRun run = RunCli({"solve", "dcba", "--strategy=beam", "--width=32", "--threads=2"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  const std::size_t hits = ExpectAReplayedClear("dcba", run.out, "width 32");
  ASSERT_GT(hits, 0u);

  const CliRun json =
      RunCli({"solve", "dcba", "--strategy=beam", "--width=32", "--threads=1", "--json"});
  EXPECT_EQ(json.code, 0);
  // The solve's fields, then the beam's: not proven shortest, the one round at the width given
  // (no budget), what the search spent, and nothing cut it short.
  const std::string json_end = "\"total_hits\": " + std::to_string(hits) +
                               ", \"blocks_left\": 0, \"end\": \"board_empty\", \"optimal\": "
                               "false, \"rounds\": [{\"width\": 32, \"restart_width\": 32, "
                               "\"completed\": true}], \"work\": ";
  const std::size_t at = json.out.find(json_end);
  ASSERT_NE(at, std::string::npos) << json.out;
  const std::string rest = json.out.substr(at + json_end.size());
  const std::size_t digits = rest.find_first_not_of("0123456789");
  EXPECT_GT(digits, 0u) << json.out;
  EXPECT_EQ(rest.substr(digits),
            ", \"budget_limited\": false, \"timed_out\": false, \"interrupted\": false}\n")
      << json.out;

  // A board from a file may hold holes and clusters; a time limit still ends on a clear. A
  // board this small is searched whole: the line is proven shortest, and the search ends
  // there, long before its limit.
  Board holes = testing::BottomRows({"aabbc", "?ab?c", "cca?c", "a??bb"});
  const CliRun board =
      RunCli({"solve", "--board=-", "--strategy=beam", "--time-limit=30"}, BoardToText(holes));
  ASSERT_EQ(board.code, 0) << board.err;
  EXPECT_NE(board.out.find("Blocs left: 0\n"), std::string::npos) << board.out;
  const CliRun proven = RunCli(
      {"solve", "--board=-", "--strategy=beam", "--time-limit=30", "--json"}, BoardToText(holes));
  ASSERT_EQ(proven.code, 0) << proven.err;
  EXPECT_NE(proven.out.find("\"optimal\": true, \"rounds\": [{\"width\": 524288, "
                            "\"restart_width\": 65536, \"completed\": true}]"),
            std::string::npos)
      << proven.out;
  EXPECT_NE(proven.out.find("\"budget_limited\": false, \"timed_out\": false"), std::string::npos)
      << proven.out;
}

// Whether `pid` catches `number` (the SigCgt mask of /proc/PID/status), or has ended.
enum class Catching { kYes, kNotYet, kEnded };
Catching CatchState(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Catching state = Catching::kEnded;  // no such process left
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0) {
      const std::size_t at = line.find_first_not_of(" \t", 6);
      // A zombie, waiting to be collected, or dead.
      if (at != std::string::npos && (line[at] == 'Z' || line[at] == 'X')) return Catching::kEnded;
    }
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      state = (caught >> (number - 1) & 1) != 0 ? Catching::kYes : Catching::kNotYet;
    }
  }
  return state;
}

// Starts a beam search of 600 s and waits until it catches `number`: the search is then about
// to run or running, and cannot have ended by its time limit. Returns the child, or the
// failure to report (the child killed and collected).
std::optional<SpawnedCli> StartCatching(const std::vector<std::string>& args, int number,
                                        std::string& failure) {
  const SpawnedCli child = SpawnCli(args, SpawnSetup{});
  if (child.pid <= 0) {
    failure = "cannot start " + std::string(PLOVIX_CLI_PATH);
    return std::nullopt;
  }
  Catching state = Catching::kNotYet;
  const bool decided = testing::WaitUntil([&] {
    state = CatchState(child.pid, number);
    return state != Catching::kNotYet;
  });
  if (state == Catching::kYes) return child;
  if (!decided) kill(child.pid, SIGKILL);
  const CliRun run = FinishCli(child, 0);
  failure = decided ? "ended before it caught the signal: exit " + std::to_string(run.code) +
                          ", stderr: " + run.err
                    : testing::HangMessage("the search did not catch the signal");
  return std::nullopt;
}

constexpr std::string_view kInterruptedLine =
    "plovix-cli: interrupted: the best line found so far is printed";

// SIGINT, SIGTERM or SIGHUP (a closed terminal) during a beam search: the best line found so far is
// printed as always (a clear that replays, or its JSON), one line on stderr says it was
// interrupted, and the exit is 128 + the signal. However early the signal lands once it is caught
// (even before the first layer), the search ends on a clear.
TEST(CliSignals, AnInterruptedBeamSearchPrintsItsBestLine) {
  struct Case {
    int number;
    int code;
    bool json;
  };
  const Case cases[] = {
      {SIGINT, 130, false}, {SIGTERM, 143, false}, {SIGHUP, 129, false}, {SIGINT, 130, true}};
  const int guard = static_cast<int>(testing::kHangGuard.count());
  for (const Case& c : cases) {
    const std::string what = std::string(strsignal(c.number)) + (c.json ? ", --json" : "");
    std::vector<std::string> args = {"solve", "dcba", "--strategy=beam", "--time-limit=600",
                                     "--threads=2"};
    if (c.json) args.push_back("--json");
    std::string failure;
    const std::optional<SpawnedCli> child = StartCatching(args, c.number, failure);
    if (!child) {
      ADD_FAILURE() << what << ": " << failure;
      continue;
    }
    kill(child->pid, c.number);
    const CliRun run = FinishCli(*child, guard);
    if (run.hung) {
      ADD_FAILURE() << what << ": " << testing::HangMessage("the search did not end");
      continue;
    }
    EXPECT_EQ(run.code, c.code) << what << ": " << run.err;
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_FALSE(err.empty()) << what;
    EXPECT_EQ(err.back(), kInterruptedLine) << what;
    if (c.json) {
      EXPECT_EQ(run.out.rfind("{\"version\": 3, \"moves\": [{\"col\": ", 0), 0u) << what << run.out;
      EXPECT_NE(run.out.find("\"blocks_left\": 0, \"end\": \"board_empty\", "), std::string::npos)
          << what << ": " << run.out;
      // The default schedule's round was cut short, by the stop.
      EXPECT_NE(run.out.find("\"completed\": false}]"), std::string::npos)
          << what << ": " << run.out;
      const std::string end = "\"timed_out\": false, \"interrupted\": true}\n";
      EXPECT_TRUE(run.out.size() > end.size() &&
                  run.out.compare(run.out.size() - end.size(), end.size(), end) == 0)
          << what << ": " << run.out;
    } else {
      ExpectAReplayedClear("dcba", run.out, what);
    }
  }
}

// SIGINT, SIGTERM or SIGHUP during an analysis's search: the positions reached are printed
// (none here: the start's search was cut), one line says so, and the exit is 128 + the signal.
TEST(CliSignals, AnInterruptedAnalysisEndsWithWhatItReached) {
  const std::string game = TempPath("interrupted.plovix");
  ASSERT_EQ(
      RunCli({"solve", "dcba", "--strategy=beam", "--width=16", "--no-records", "--save=" + game})
          .code,
      0);
  const int guard = static_cast<int>(testing::kHangGuard.count());
  for (const auto& [number, code] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
    const std::string what = strsignal(number);
    std::string failure;
    const std::optional<SpawnedCli> child = StartCatching(
        {"analyse", "--game=" + game, "--time-limit=600", "--threads=2", "--no-records"}, number,
        failure);
    if (!child) {
      ADD_FAILURE() << what << ": " << failure;
      continue;
    }
    kill(child->pid, number);
    const CliRun run = FinishCli(*child, guard);
    if (run.hung) {
      ADD_FAILURE() << what << ": " << testing::HangMessage("the analysis did not end");
      continue;
    }
    EXPECT_EQ(run.code, code) << what << ": " << run.err;
    EXPECT_EQ(run.out, "Position  Played  Needed  Total  Best move  From\n") << what;
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_FALSE(err.empty()) << what;
    EXPECT_EQ(err.back(), "plovix-cli: interrupted: the positions analysed so far are printed")
        << what;
  }
  std::remove(game.c_str());
}

// Two signals at once: the second ends the run at once (by its default action, or with 130
// if the handler saw it), or the kernel merged the two and the first ends the search as
// usual. Either way the run ends.
TEST(CliSignals, TwoInterruptsEndTheRun) {
  std::string failure;
  const std::optional<SpawnedCli> child = StartCatching(
      {"solve", "dcba", "--strategy=beam", "--time-limit=600", "--threads=2"}, SIGINT, failure);
  ASSERT_TRUE(child) << failure;
  kill(child->pid, SIGINT);
  kill(child->pid, SIGINT);
  const CliRun run = FinishCli(*child, static_cast<int>(testing::kHangGuard.count()));
  ASSERT_FALSE(run.hung) << testing::HangMessage("the run did not end after two SIGINTs");
  EXPECT_TRUE(run.signal == SIGINT || run.code == 130)
      << "exit " << run.code << ", signal " << run.signal << ": " << run.err;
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
  EXPECT_EQ(converted.out,
            "{\"version\": 3, \"depth\": 4, \"lines\": 16, \"blocks_left\": null, "
            "\"plan\": [null, null, null, null, null]}\n");

  // An empty step is null in JSON, a step with a move has its click as play takes it.
  const CliRun json = RunCli({"suggest", "--json", "--board=-"}, StartBoardText());
  EXPECT_EQ(json.out,
            "{\"version\": 3, \"depth\": 2, \"lines\": 2, \"blocks_left\": 94, \"plan\": "
            "[{\"col\": 13, \"row\": 15, \"click\": \"D,F\", \"score\": 105}, "
            "{\"col\": 5, \"row\": 14, \"click\": \"5,E\", \"score\": 57}, null, null, null]}\n");
}

TEST(CliSuggest, AcceptsCrLfAndAMissingFinalNewline) {
  std::string crlf;
  for (const std::string& line : Lines(StartBoardText())) crlf += line + "\r\n";
  std::string bare = StartBoardText();
  bare.pop_back();
  const std::string expected = RunCli({"suggest", "--board=-"}, StartBoardText()).out;
  EXPECT_EQ(RunCli({"suggest", "--board=-"}, crlf).out, expected);
  EXPECT_EQ(RunCli({"suggest", "--board=-"}, bare).out, expected);
  // A byte-order mark, as an editor may save one.
  EXPECT_EQ(RunCli({"suggest", "--board=-"}, "\xEF\xBB\xBF" + crlf).out, expected);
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
  EXPECT_NE(
      json.out.find(
          "\"penalty\": 1010, \"blocks_left\": 255, \"total_hits\": 1, "
          "\"log\": [{\"col\": 0, \"row\": 15, \"cell\": 240, \"click\": \"0,F\", "
          "\"text\": \"0,F = F0\"}, "
          "{\"col\": 0, \"row\": 0, \"cell\": 0, \"click\": \"0,0\", \"text\": \"0,0 = 00\"}]}"),
      std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.rfind("{\"version\": 3, \"board\": [\"?dbdcdbdddcbdbab\", ", 0), 0u)
      << json.out;

  // --board-only prints the board text alone: what suggest --board=- reads.
  const CliRun board_only = RunCli({"play", "dcba", "0,F", "0,0", "--board-only"});
  EXPECT_EQ(board_only.code, 0) << board_only.err;
  EXPECT_EQ(board_only.out, BoardToText(expected));
  EXPECT_EQ(RunCli({"suggest", "--board=-"}, board_only.out).out,
            RunCli({"suggest", "--board=-"}, BoardToText(expected)).out);
}

// The clicks of a solve's JSON, each "click" as it stands, are play's arguments: played
// again, they clear the board in the same hits.
TEST(CliJson, ASolvesClicksArePlaysArguments) {
  const CliRun solved =
      RunCli({"solve", "dcba", "--strategy=beam", "--width=64", "--json", "--no-records"});
  ASSERT_EQ(solved.code, 0) << solved.err;
  std::vector<std::string> args = {"play", "dcba"};
  const std::string key = "\"click\": \"";
  for (std::size_t at = solved.out.find(key); at != std::string::npos;
       at = solved.out.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    args.push_back(solved.out.substr(start, solved.out.find('"', start) - start));
  }
  ASSERT_GT(args.size(), 2u) << solved.out;
  ASSERT_NE(solved.out.find("\"blocks_left\": 0, "), std::string::npos) << solved.out;
  const CliRun played = RunCli(args);
  ASSERT_EQ(played.code, 0) << played.err;
  EXPECT_NE(played.out.find("\nBlocs left: 0\n"), std::string::npos) << played.out;
  const std::string hits = solved.out.substr(solved.out.find("\"total_hits\": ") + 14);
  EXPECT_NE(played.out.find("Total Hits: " + hits.substr(0, hits.find(',')) + "\n"),
            std::string::npos)
      << played.out;
}

// play from a board: the same game as from the sequence that fills it.
TEST(CliPlay, PlaysOnAGivenBoard) {
  const std::string expected = RunCli({"play", "dcba", "0,F", "0,0"}).out;
  EXPECT_EQ(RunCli({"play", "--board=-", "0,F", "0,0"}, StartBoardText()).out, expected);
  const std::string path = TempPath("play.txt");
  WriteFile(path, StartBoardText());
  const CliRun from_file = RunCli({"play", "0,F", "--board", path, "0,0"});
  EXPECT_EQ(from_file.code, 0) << from_file.err;
  EXPECT_EQ(from_file.out, expected);
  std::remove(path.c_str());
}

// A saved game played on from the command line: its start, its clicks, then the moves given,
// exactly as play prints the same start and clicks typed out.
TEST(CliGame, PlayContinuesASavedGame) {
  const std::string sequence_game = "plovix-game 1\nstart dcba\nclick 0,F\nclick 0,0\nend\n";
  const std::string board_game = "plovix-game 1\nboard\n" + StartBoardText() + "click 0,F\nend\n";
  const std::string path = TempPath("continued.plovix");
  WriteFile(path, sequence_game);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> typed_out;  // the same game as play takes it
  };
  const Case cases[] = {
      {{"play", "--game=" + path}, "", {"play", "dcba", "0,F", "0,0"}},
      {{"play", "--game", path, "3,F", "0,0"}, "", {"play", "dcba", "0,F", "0,0", "3,F", "0,0"}},
      {{"play", "--game=-", "--json"}, sequence_game, {"play", "dcba", "0,F", "0,0", "--json"}},
      // Written as an editor on Windows writes it: a byte-order mark, CRLF, no last line end.
      {{"play", "--game=-"},
       "\xEF\xBB\xBFplovix-game 1\r\nstart dcba\r\nclick 0,F\r\nclick 0,0\r\nend",
       {"play", "dcba", "0,F", "0,0"}},
      {{"play", "--game=-", "5,F", "--board-only"},
       board_game,
       {"play", "--board=" + path + ".board", "0,F", "5,F", "--board-only"}},
  };
  WriteFile(path + ".board", StartBoardText());
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, c.input);
    const CliRun typed = RunCli(c.typed_out);
    EXPECT_EQ(run.code, 0) << c.args[1] << ": " << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    ASSERT_EQ(typed.code, 0) << typed.err;
    EXPECT_EQ(run.out, typed.out) << c.args[1];
  }
  std::remove(path.c_str());
  std::remove((path + ".board").c_str());
}

// solve --save writes the game it played: its start as the command named it (the sequence, or
// the board), then one click per move. Played on with play --game it reaches the position the
// solve ended on, and the solve prints what it prints without --save.
TEST(CliGame, SolveSavesTheGameItPlayed) {
  const std::string path = TempPath("solved.plovix");
  const std::string board = BoardToText(testing::BottomRows({"aabbc", "?ab?c", "cca?c", "a??bb"}));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string start_line;  // line 2 of the file
  };
  const Case cases[] = {
      {{"solve", "dcba", "--threads=2"}, "", "start dcba"},
      {{"solve", "dcba", "--strategy=beam", "--width=64", "--threads=2"}, "", "start dcba"},
      {{"solve", "--board=-", "--json"}, board, "board"},
      {{"solve", "--board=-", "--strategy=beam", "--width=16"}, board, "board"},
  };
  for (const Case& c : cases) {
    std::remove(path.c_str());
    std::vector<std::string> saving = c.args;
    saving.push_back("--save=" + path);
    const CliRun run = RunCli(saving, c.input);
    const std::string named = c.args[1] + " " + c.args.back();
    ASSERT_EQ(run.code, 0) << named << ": " << run.err;
    EXPECT_EQ(run.out, RunCli(c.args, c.input).out) << named;
    const std::vector<std::string> file = Lines(ReadFile(path));
    ASSERT_GE(file.size(), 3u) << named;
    EXPECT_EQ(file[0], "plovix-game 1");
    EXPECT_EQ(file[1], c.start_line);
    EXPECT_EQ(file.back(), "end");
    if (c.start_line == "board") {
      EXPECT_EQ(ReadFile(path).substr(20, board.size()), board) << named;
    }
    std::size_t clicks = 0;
    for (const std::string& line : file) clicks += line.rfind("click ", 0) == 0 ? 1 : 0;

    const CliRun played = RunCli({"play", "--game=" + path, "--json"});
    ASSERT_EQ(played.code, 0) << named << ": " << played.err;
    EXPECT_NE(played.out.find("\"blocks_left\": 0, \"total_hits\": " + std::to_string(clicks)),
              std::string::npos)
        << named << ": " << played.out;
  }
  std::remove(path.c_str());
}

// The beam's own line, saved and analysed: its start needs its hits and no move of it lost
// ground, whether the analysis searches as the solve did (once: the rest is on its line), with
// a narrower, noisier beam, on another thread count, or reads the line from the library.
TEST(CliAnalyse, TheBeamsOwnLineNeedsItsHitsAndLosesNoGround) {
  const std::string game = TempPath("own_line.plovix");
  const std::string library = TempPath("own_line.sqlite");
  std::remove(library.c_str());
  const CliRun solved = RunCli({"solve", "dcba", "--strategy=beam", "--width=256", "--threads=2",
                                "--records=" + library, "--save=" + game});
  ASSERT_EQ(solved.code, 0) << solved.err;
  const std::vector<std::string> log = Lines(solved.out);
  ASSERT_GE(log.size(), 2u);
  ASSERT_EQ(log[log.size() - 2].rfind("Total Hits: ", 0), 0u) << solved.out;
  const std::string hits = log[log.size() - 2].substr(12);
  struct Case {
    std::vector<std::string> options;
    std::string source;  // where the start's value comes from
    std::string searched;
  };
  const Case cases[] = {
      {{"--width=256", "--threads=2", "--no-records"}, "search", "1"},
      {{"--width=256", "--threads=1", "--no-records"}, "search", "1"},
      {{"--width=16", "--threads=2", "--no-records"}, "", ""},
      {{"--width=1", "--records=" + library}, "known", "0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"analyse", "--game=" + game};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string what = c.options.front() + " " + c.options.back();
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.code, 0) << what << ": " << run.err;
    const std::vector<std::string> rows = Lines(run.out);
    ASSERT_GE(rows.size(), 3u) << what;
    EXPECT_EQ(rows[0], "Position  Played  Needed  Total  Best move  From");
    for (std::size_t i = 1; i < rows.size(); ++i) {
      std::istringstream row(rows[i]);
      std::string index, played, needed, total, move, source, more;
      row >> index >> played >> needed >> total >> move >> source;
      EXPECT_EQ(total, hits) << what << ": " << rows[i];
      EXPECT_FALSE(row >> more) << what << ": " << rows[i];  // no "lost ground"
      if (i == 1) {
        EXPECT_EQ(needed, hits) << what;
        if (!c.source.empty()) {
          EXPECT_EQ(source, c.source) << what;
        }
      }
    }
    args.push_back("--json");
    const CliRun json = RunCli(args);
    ASSERT_EQ(json.code, 0) << what << ": " << json.err;
    EXPECT_EQ(json.out.find("\"lost_ground\": true"), std::string::npos) << what << json.out;
    if (!c.searched.empty()) {
      EXPECT_NE(json.out.find("\"searched\": " + c.searched + ", "), std::string::npos)
          << what << ": " << json.out;
    }
  }
  std::remove(game.c_str());
  std::remove(library.c_str());
  std::remove((library + "-wal").c_str());
  std::remove((library + "-shm").c_str());
}

// A --save that cannot be written is an output failure: exit 1, one line naming the file,
// nothing on standard output, and no temporary file left. A FIFO (as a device would be) is
// refused and stays a FIFO.
TEST(CliGame, AnUnwritableSaveExitsOneAndPrintsNothing) {
  const std::string plain = TempPath("plain");
  WriteFile(plain, "a file, not a folder\n");
  const std::string fifo = TempPath("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"solve", "dcba", "--save=" + plain + "/game.plovix"},
        {"solve", "dcba", "--strategy=beam", "--width=16", "--save", plain + "/game.plovix"},
        {"solve", "dcba", "--save=/nonexistent/game.plovix", "--json"},
        {"solve", "dcba", "--strategy=beam", "--width=16", "--save=" + fifo}}) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.code, 1) << args.back() << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("plovix-cli: cannot save game file '", 0), 0u) << run.err;
  }
  EXPECT_EQ(ReadFile(plain), "a file, not a folder\n");
  struct stat status {};
  EXPECT_TRUE(lstat(fifo.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
  std::remove(plain.c_str());
  std::remove(fifo.c_str());
}

// --save=- makes the game file standard output, alone: byte for byte what --save=FILE writes,
// ready for play --game=-; the report that standard output would hold goes to standard error.
TEST(CliGame, SaveToStandardOutputWritesTheGameFileAlone) {
  const std::string path = TempPath("to-compare.plovix");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"solve", "dcba", "--threads=2"},
        {"solve", "dcba", "--strategy=beam", "--width=64", "--threads=2", "--json"}}) {
    const std::string named = args.back();
    std::vector<std::string> to_file = args, to_stdout = args;
    to_file.push_back("--save=" + path);
    to_stdout.push_back("--save=-");
    const CliRun saved = RunCli(to_file);
    const CliRun run = RunCli(to_stdout);
    ASSERT_EQ(saved.code, 0) << named << ": " << saved.err;
    ASSERT_EQ(run.code, 0) << named << ": " << run.err;
    EXPECT_EQ(run.out, ReadFile(path)) << named;
    EXPECT_EQ(run.out.rfind("plovix-game 1\nstart dcba\n", 0), 0u) << named << ": " << run.out;
    EXPECT_EQ(run.err, saved.err + saved.out) << named;
    EXPECT_FALSE(std::ifstream("-").good()) << "a file named '-' was written";

    const CliRun played = RunCli({"play", "--game=-", "--json"}, run.out);
    ASSERT_EQ(played.code, 0) << named << ": " << played.err;
    EXPECT_NE(played.out.find("\"blocks_left\": 0, "), std::string::npos) << named << played.out;
  }
  std::remove(path.c_str());
}

// Runs the binary in a child whose file size limit (ulimit -f) is `limit_bytes`, set by
// setrlimit in the child, with SIGXFSZ's default action whatever this process has, standard
// error in a pipe (which the limit does not cover), and standard output to `stdout_path` (a
// regular file the limit covers) or, when empty, into a pipe too.
CliRun RunUnderFileSizeLimit(const std::vector<std::string>& args, rlim_t limit_bytes,
                             const std::string& stdout_path = "") {
  std::vector<std::string> argv_text = {PLOVIX_CLI_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  const int out_file = stdout_path.empty() ? -1
                                           : open(stdout_path.c_str(),
                                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{limit_bytes, limit_bytes};
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || in < 0 || dup2(in, 0) < 0 ||
        dup2(out_file >= 0 ? out_file : out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (out_file >= 0) close(out_file);
  CliRun run;
  const auto drain = [](int fd, std::string& text) {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
  };
  // The outputs are short: one pipe, then the other, never blocks the child.
  drain(out_pipe[0], run.out);
  drain(err_pipe[0], run.err);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return run;
}

// Under a file size limit (ulimit -f 0: every write to a file fails) a save fails as a full
// disk would: exit 1, one line, nothing on standard output, an old file whole and nothing left
// beside it; output into a file fails as any unwritten output does. Without SIGXFSZ ignored,
// the program would be killed with nothing said.
TEST(CliGame, AFileSizeLimitIsAFailedSave) {
  if (testing::kThreadSanitized) {
    // Checked with a five-line C program: under its runtime, a write past the limit ends the
    // process by SIGXFSZ though the program ignores it.
    GTEST_SKIP() << "ThreadSanitizer's runtime does not keep SIGXFSZ ignored";
  }
  const std::string folder = TempPath("limited");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/game.plovix";
  for (const bool replace : {false, true}) {
    const std::string named = replace ? "over an old file" : "a new file";
    if (replace) WriteFile(path, "the old file\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"solve", "dcba", "--save=" + path},
          {"solve", "dcba", "--strategy=beam", "--width=16", "--save=" + path}}) {
      const CliRun run = RunUnderFileSizeLimit(args, 0);
      EXPECT_EQ(run.signal, 0) << named << ": killed by " << strsignal(run.signal);
      EXPECT_EQ(run.code, 1) << named << ": " << run.err;
      EXPECT_TRUE(run.out.empty()) << named << ": " << run.out;
      EXPECT_EQ(run.err, "plovix-cli: cannot save game file '" + path + "': File too large\n")
          << named;
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
      }
      EXPECT_EQ(names,
                replace ? std::vector<std::string>{"game.plovix"} : std::vector<std::string>{})
          << named;
      if (replace) {
        EXPECT_EQ(ReadFile(path), "the old file\n") << named;
      }
    }
  }
  const std::string out = folder + "/out";
  const CliRun run = RunUnderFileSizeLimit({"sequences"}, 0, out);
  EXPECT_EQ(run.signal, 0) << "killed by " << strsignal(run.signal);
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_EQ(run.err, "plovix-cli: cannot write the output: File too large\n");
  std::filesystem::remove_all(folder);
}

TEST(CliSequences, PrintsJson) {
  const CliRun run = RunCli({"sequences", "--json"});
  EXPECT_EQ(run.code, 0) << run.err;
  std::string expected = "{\"version\": 3, \"sequences\": [";
  const std::vector<std::string> lines = Lines(RunCli({"sequences"}).out);
  for (std::size_t i = 0; i < lines.size(); ++i) expected += (i ? ", \"" : "\"") + lines[i] + "\"";
  EXPECT_EQ(run.out, expected + "]}\n");
}

// The usual conventions: options before the command, "--name value", "--" ending the options.
// Each spelling prints what the plain one does.
TEST(CliGrammar, EverySpellingOfACommandLinePrintsTheSame) {
  struct Case {
    std::vector<std::string> plain;
    std::vector<std::string> spelled;
    std::string input;
  };
  const std::string start = StartBoardText();
  const Case cases[] = {
      {{"suggest", "--board=-", "--json"}, {"--json", "suggest", "--board", "-"}, start},
      {{"suggest", "--board=-", "--threads=2"},
       {"--threads", "2", "--board", "-", "suggest"},
       start},
      {{"solve", "dcba", "--depth-triggers=256,256,25,0,0"},
       {"solve", "--depth-triggers", "256,256,25,0,0", "--", "dcba"},
       ""},
      {{"play", "dcba", "0,F", "0,0"}, {"play", "dcba", "--", "0,F", "0,0"}, ""},
      {{"play", "dcba", "0,F", "--json"}, {"--json", "play", "dcba", "0,F"}, ""},
      {{"sequences"}, {"sequences", "--"}, ""},
  };
  for (const Case& c : cases) {
    const CliRun plain = RunCli(c.plain, c.input);
    const CliRun spelled = RunCli(c.spelled, c.input);
    EXPECT_EQ(plain.code, 0) << c.plain[0] << ": " << plain.err;
    EXPECT_EQ(spelled.code, 0) << c.spelled[0] << ": " << spelled.err;
    EXPECT_EQ(spelled.out, plain.out) << c.spelled[0];
  }
}

TEST(CliVersion, PrintsTheProjectVersion) {
  // -V and --version, as the window takes them.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               {"solve", "dcba", "--version"},
                                               {"-V"},
                                               {"sweep", "-V"}}) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string("plovix-cli ") + PLOVIX_VERSION + "\n");
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
}

TEST(CliHelp, PrintsUsageAndSucceeds) {
  for (const char* flag : {"--help", "-h"}) {
    const CliRun run = RunCli({"solve", flag});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.rfind("Usage: plovix-cli", 0), 0u);
    EXPECT_TRUE(run.err.empty());
  }
  // One command's usage, asked either way, names its own options and no other.
  const CliRun sweep = RunCli({"sweep", "--help"});
  EXPECT_EQ(sweep.code, 0);
  EXPECT_EQ(sweep.out.rfind("Usage: plovix-cli sweep", 0), 0u) << sweep.out;
  EXPECT_NE(sweep.out.find("\n  --shard=K/N "), std::string::npos) << sweep.out;
  EXPECT_EQ(sweep.out.find("--board-only"), std::string::npos) << sweep.out;
  EXPECT_EQ(RunCli({"help", "sweep"}).out, sweep.out);
  EXPECT_EQ(RunCli({"help"}).out, RunCli({"--help"}).out);
}

TEST(CliErrors, BadInputIsOneLineOnStderrAndExitTwo) {
  std::string bad_cell = StartBoardText();
  bad_cell[2 * 17 + 4] = 'x';  // line 3, column 5
  std::string short_line = StartBoardText();
  short_line.erase(5 * 17, 1);  // line 6 loses a character
  // A directory opens like a file on Linux; only the read fails.
  const std::string directory = TempPath("board_dir");
  mkdir(directory.c_str(), 0700);
  std::string cr_inside = StartBoardText();
  cr_inside[17 + 3] = '\r';  // line 2, column 4
  std::string nul_inside = StartBoardText();
  nul_inside[1] = '\0';  // line 1, column 2
  std::string long_line = StartBoardText();
  long_line.insert(16, "\xC3\xA9");  // line 1: 16 codes and an 'é'

  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string named;  // text the message must quote or name
  };
  const Case cases[] = {
      {{}, "", "no command"},
      {{"frobnicate"}, "", "'frobnicate'"},
      {{"--bogus"}, "", "unknown option '--bogus'"},
      {{"-v"}, "", "unknown option '-v'"},
      {{"--version=3"}, "", "'--version=3'"},
      // Not a file named --json: the value was forgotten.
      {{"solve", "--save", "--json", "dcba"}, "", "--save needs a value, not '--json'"},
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
      {{"suggest", "--board=-"}, "", "standard input: board text is empty"},
      {{"solve", "--board=/nonexistent/board.txt"}, "", "'/nonexistent/board.txt'"},
      {{"play", "dcba", "3F"}, "", "'3F'"},
      {{"play", "dcba", "3,G"}, "", "'3,G'"},
      {{"play", "dcba", "10,0"}, "", "'10,0'"},
      {{"solve", "dcba", "--json=1"}, "", "'--json=1'"},
      {{"play", "dcba", "--board=-"}, "", "sequence or --board, not both: 'dcba'"},
      {{"suggest", "--board="}, "", "'--board='"},
      {{"suggest", "--board=" + directory}, "", "'" + directory + "'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,2147483648"}, "", "'2147483648'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,-2147483649"}, "", "'-2147483649'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,$123456789"}, "", "'$123456789'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,-$1F"}, "", "'-$1F'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,$"}, "", "'$'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,\u00E9"}, "", "'\u00E9'"},
      // Texts are counted and shown in characters; what cannot be seen is escaped.
      {{"solve", "dcb\u00E9"}, "", "'dcb\u00E9' holds '\u00E9' "},
      {{"solve", "\u00E9\u00E9"}, "", "'\u00E9\u00E9' has 2 codes"},
      {{"solve", "dcb\xEF"}, "", "'dcb\\xEF' holds '\\xEF' "},
      {{"play", "dc\rb"}, "", "'dc\\rb' holds '\\r' "},
      {{"fr\x1Bob"}, "", "'fr\\x1Bob'"},
      {{"play", "dcba", "\xC3\xA9,1"}, "", "malformed move '\u00E9,1'"},
      {{"suggest", "--board=-", "--depth-triggers=256,256,25,20,\x01"}, "", "'\\x01' is not"},
      {{"suggest", "--board=-"}, cr_inside, "line 2, column 4: unexpected character '\\r'"},
      {{"suggest", "--board=-"}, nul_inside, "line 1, column 2: unexpected character '\\x00'"},
      {{"suggest", "--board=-"}, "\xEF" + StartBoardText(), "unexpected character '\\xEF'"},
      {{"suggest", "--board=-"}, "\xEF\xBB\xBF\xEF\xBB\xBF" + StartBoardText(), "'\\uFEFF'"},
      {{"suggest", "--board=-"}, long_line, "line 1 has 17 characters"},
      // Ranges are named.
      {{"solve", "dcba", "--strategy=beam", "--time-limit=86401"}, "", "at most 86400"},
      {{"solve", "dcba", "--depth-triggers=1,2,3,4,2147483648"}, "", "-2147483648 .. 2147483647"},
      // A move that cannot be read is a move, wherever it starts with '-'.
      {{"play", "dcba", "-1,0"}, "", "malformed move '-1,0'"},
      {{"play", "dcba", "0,F", "-F,0"}, "", "malformed move '-F,0'"},
      {{"play", "--board=-", "-1,0"}, StartBoardText(), "malformed move '-1,0'"},
      {{"play", "-1,0", "dcba"}, "", "unknown option '-1,0' for play"},
      {{"play", "dcba", "--frob"}, "", "unknown option '--frob' for play"},
      // Every option is given at most once, in either spelling.
      {{"solve", "dcba", "--depth-triggers=1,2,3,4,5", "--depth-triggers", "1,2,3,4,5"},
       "",
       "option --depth-triggers given twice: '--depth-triggers 1,2,3,4,5'"},
      {{"--json", "solve", "dcba", "--json"}, "", "option --json given twice"},
      {{"solve", "dcba", "--threads=2", "--threads=2"}, "", "option --threads given twice"},
      {{"--board=-", "suggest", "--board", "-"}, "", "option --board given twice"},
      // The grammar's own faults.
      {{"solve", "dcba", "--threads"}, "", "'--threads'"},
      {{"solve", "--", "--json"}, "", "start sequence '--json'"},
      {{"--json"}, "", "no command"},
      {{"play", "dcba", "--board-only", "--json"}, "", "--board-only"},
      {{"solve", "dcba", "--board-only"}, "", "unknown option '--board-only' for solve"},
      // Game files: --game for play, --save for solve; every fault names its line.
      {{"play", "--game=-"},
       "plovix-game 1\nstart dcba\nclick 3,G\nend\n",
       "game file from standard input: line 3: click '3,G' is not C,R"},
      {{"play", "--game=-"},
       "plovix-game 1\nstart abcd\nend\n",
       "line 2: start sequence 'abcd' is refused"},
      {{"play", "--game=-"},
       "plovix-game 1\nstart dc\x01"
       "a\nend\n",
       "line 2: start sequence 'dc\\x01a'"},
      {{"play", "--game=-"}, "plovix-game 1\nstart dcba\n", "line 3: the file ends here"},
      {{"play", "--game=-"}, "", "line 1: the file ends here"},
      {{"play", "--game=/nonexistent/game.plovix"}, "", "game file '/nonexistent/game.plovix'"},
      {{"play", "--game=" + directory}, "", "game file '" + directory + "': "},
      {{"play", "--game=/dev/zero"}, "", "game file '/dev/zero': not a game file"},
      {{"play", "--game=-"},
       "plovix-game 1\r\nstart dcba\r\nclick \xC3\xA9,3\r\nend",
       "game file from standard input: line 3: click '\u00E9,3' is not C,R"},
      {{"play", "--game=-"},
       "\x89PNG\r\n\x1A\n" + std::string(8, '\0') + "IHDR",
       "game file from standard input: not a game file: line 1, column 1 holds '\\x89'"},
      {{"play", "--game=-"},
       "plovix-game 1\nboard\n" + StartBoardText().substr(0, 17 * 15) + "end\n",
       "game file from standard input: line 18: the board has 15 lines, 16 expected"},
      // A path the user typed is shown escaped: its escape sequence never reaches the terminal.
      {{"suggest", "--board=a\x1B[31mRED"}, "", "cannot read board file 'a\\x1B[31mRED': "},
      {{"play", "--game="}, "", "'--game='"},
      {{"play", "dcba", "--game=-"}, "", "sequence or --game, not both: 'dcba'"},
      {{"play", "--board=-", "--game=-"}, "", "--board or --game, not both"},
      {{"play", "--game=-", "--game=-"}, "", "option --game given twice"},
      {{"play", "--game=-", "-1,0"}, "plovix-game 1\nstart dcba\nend\n", "malformed move '-1,0'"},
      {{"solve", "dcba", "--game=-"}, "", "unknown option '--game=-' for solve"},
      {{"solve", "dcba", "--save="}, "", "'--save='"},
      {{"solve", "dcba", "--save"}, "", "'--save'"},
      {{"play", "dcba", "--save=x"}, "", "unknown option '--save=x' for play"},
      {{"suggest", "--board=-", "--save=x"}, "", "unknown option '--save=x' for suggest"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, c.input);
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    EXPECT_EQ(run.code, 2) << joined;
    EXPECT_TRUE(run.out.empty()) << joined;
    EXPECT_EQ(Lines(run.err).size(), 1u) << joined << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << joined << ": " << run.err;
    // No raw control byte reaches the terminal, nor half a character.
    EXPECT_FALSE(std::any_of(run.err.begin(), run.err.end() - (run.err.empty() ? 0 : 1),
                             [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
        << joined << ": " << run.err;
    EXPECT_EQ(run.err.find("\xC3'"), std::string::npos) << joined << ": " << run.err;
  }
  rmdir(directory.c_str());
}

// Output that does not reach its destination fails the run: exit 1 and one line on stderr
// naming the failure, whichever command wrote it.
TEST(CliOutput, AnUnwrittenOutputExitsOne) {
  struct Case {
    std::vector<std::string> args;
    Stdout stdout_to;
    int error;  // the write's errno, named on stderr
  };
  const Case cases[] = {
      {{"solve", "dcba"}, Stdout::kDevFull, ENOSPC},
      {{"sequences"}, Stdout::kDevFull, ENOSPC},
      {{"solve", "dcba"}, Stdout::kClosed, EBADF},
      {{"play", "dcba", "0,F"}, Stdout::kClosed, EBADF},
      {{"solve", "dcba"}, Stdout::kBrokenPipe, EPIPE},
      {{"--help"}, Stdout::kBrokenPipe, EPIPE},
  };
  for (const Case& c : cases) {
    SpawnSetup setup;
    setup.stdout_to = c.stdout_to;
    const CliRun run = RunCliWith(c.args, setup);
    const std::string named = c.args[0] + " " + std::strerror(c.error);
    EXPECT_EQ(run.code, 1) << named << ": " << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << named << ": " << run.err;
    EXPECT_EQ(run.err,
              std::string("plovix-cli: cannot write the output: ") + std::strerror(c.error) + "\n")
        << named;
  }
}

// Where SIGPIPE is at its default, a closed pipe ends the program by the signal, as it does
// other tools (the manual page's exit status says so): no line on stderr, 141 in a shell.
TEST(CliOutput, AClosedPipeIsSigpipeWhereItIsNotIgnored) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sequences"}, {"solve", "dcba"}}) {
    SpawnSetup setup;
    setup.stdout_to = Stdout::kBrokenPipeSignalled;
    const CliRun run = RunCliWith(args, setup);
    EXPECT_EQ(run.signal, SIGPIPE) << args[0] << ": exit " << run.code << ": " << run.err;
    EXPECT_EQ(run.err, "") << args[0];
  }
}

// The lines of a sweep as its searches decide them: every field but the date of the run.
std::vector<std::string> UndatedLines(const std::string& out) {
  std::vector<std::string> lines = Lines(out);
  for (std::string& line : lines) {
    const std::size_t at = line.find(", \"date\": \"");
    if (at != std::string::npos) line.erase(at, line.find('"', at + 11) + 1 - at);
  }
  return lines;
}

// Reads `fd` until `count` whole lines have come (or it ends); returns what was read.
std::string ReadLines(int fd, std::size_t count) {
  std::string text;
  char buffer[4096];
  while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < count) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// kill -9 at any moment of a sweep (here: once it has printed k lines, read from its pipe):
// the same command run again prints the line of every position, equal to a sweep never
// killed, and what the killed one printed is where the whole begins.
TEST(CliSweep, KilledAtAnyLineARunAgainPrintsTheWhole) {
  const std::vector<std::string> sweep = {"sweep", "--random=8", "--seed=11", "--width=16",
                                          "--threads=2"};
  std::vector<std::string> alone = sweep;
  alone.push_back("--no-records");
  const CliRun whole = RunCli(alone);
  ASSERT_EQ(whole.code, 0) << whole.err;
  const std::vector<std::string> all = UndatedLines(whole.out);
  ASSERT_EQ(all.size(), 8u);
  for (const std::size_t k : {0u, 1u, 4u, 7u}) {
    SCOPED_TRACE(k);
    const std::string library = TempPath("sweep.sqlite");
    std::vector<std::string> args = sweep;
    args.push_back("--records=" + library);
    SpawnSetup setup;
    setup.stdout_to = Stdout::kPipe;
    const SpawnedCli child = SpawnCli(args, setup);
    ASSERT_GT(child.pid, 0);
    const std::string printed = ReadLines(child.pipe, k);
    kill(child.pid, SIGKILL);
    close(child.pipe);
    const CliRun killed = FinishCli(child, 0);
    // Past its last line it may have ended by itself before the kill came: as good.
    EXPECT_TRUE(killed.signal == SIGKILL || killed.code == 0) << killed.err;
    // What the pipe held by then: at least k whole lines, the first of the whole.
    const std::vector<std::string> before =
        UndatedLines(printed.substr(0, printed.rfind('\n') + 1));
    ASSERT_GE(before.size(), k);
    ASSERT_LE(before.size(), all.size());
    EXPECT_EQ(before, std::vector<std::string>(all.begin(),
                                               all.begin() + static_cast<long>(before.size())));
    const CliRun again = RunCli(args);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(UndatedLines(again.out), all);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((library + suffix).c_str());
  }
}

// A closed pipe stops a sweep at its first line, by SIGPIPE or with exit 1 where it is
// ignored, and marks nothing it could not print: run again, it searches every position.
TEST(CliSweep, AClosedPipeMarksNothingItCouldNotPrint) {
  for (const Stdout closed : {Stdout::kBrokenPipeSignalled, Stdout::kBrokenPipe}) {
    const bool signalled = closed == Stdout::kBrokenPipeSignalled;
    SCOPED_TRACE(signalled ? "SIGPIPE" : "EPIPE");
    const std::string library = TempPath("sweep.sqlite");
    const std::vector<std::string> args = {"sweep",     "--random=3",  "--seed=5",
                                           "--width=8", "--threads=1", "--records=" + library};
    SpawnSetup setup;
    setup.stdout_to = closed;
    const CliRun stopped = RunCliWith(args, setup);
    if (signalled) {
      EXPECT_EQ(stopped.signal, SIGPIPE) << stopped.err;
    } else {
      EXPECT_EQ(stopped.code, 1);
      EXPECT_EQ(Lines(stopped.err).front(),
                std::string("plovix-cli: cannot write the output: ") + std::strerror(EPIPE));
    }
    const CliRun again = RunCli(args);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Lines(again.out).size(), 3u);
    EXPECT_NE(again.err.find("3 searched, 0 already searched"), std::string::npos) << again.err;
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((library + suffix).c_str());
  }
}

// A board text is read up to a limit: a source that never ends is refused at once, a text of
// the limit is still read to its end (its parse error counts all of its last line).
// Hang guard: without the limit, the read would go on until memory runs out.
TEST(CliInput, ABoardTextIsReadUpToALimit) {
  const std::size_t limit = cli::kMaxBoardTextBytes;
  std::string board = StartBoardText();
  board.pop_back();  // the last line grows to fill the text
  std::string at_limit = board + std::string(limit - board.size(), 'a');
  std::string over_limit = at_limit + "a";
  const std::string path = TempPath("long.txt");
  WriteFile(path, over_limit);
  const std::string directory = TempPath("stdin_dir");
  mkdir(directory.c_str(), 0700);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string stdin_path;
    std::string named;
  };
  const std::string too_long = "more than " + std::to_string(limit) + " bytes";
  const std::string last_line = "line 16 has " + std::to_string(limit - 15 * 17) + " characters";
  const Case cases[] = {
      {{"suggest", "--board=/dev/zero"}, "", "", "'/dev/zero': " + too_long},
      {{"solve", "--board=-"}, "", "/dev/zero", "standard input: " + too_long},
      {{"suggest", "--board=-"}, over_limit, "", "standard input: " + too_long},
      {{"solve", "--board=" + path}, "", "", "'" + path + "': " + too_long},
      {{"suggest", "--board=-"}, at_limit, "", "standard input: " + last_line},
      // A read that fails is named by its error, not taken for an empty text.
      {{"suggest", "--board=-"}, "", directory, std::string("input: ") + std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SpawnSetup setup;
    setup.input = c.input;
    setup.stdin_path = c.stdin_path;
    setup.hang_guard_seconds = 30;
    const CliRun run = RunCliWith(c.args, setup);
    if (run.hung) {
      ADD_FAILURE() << c.args[1] << ": hung, killed after 30 s";
      continue;
    }
    EXPECT_EQ(run.code, 2) << c.args[1];
    EXPECT_TRUE(run.out.empty()) << c.args[1];
    EXPECT_EQ(Lines(run.err).size(), 1u) << c.args[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.args[1] << ": " << run.err;
  }
  std::remove(path.c_str());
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
// An analysis whose search cannot fit: exit 4 and the one line that says why, and still every
// position valued by the game's own line, which needs no search.
TEST(CliMemory, AnAnalysisThatCannotSearchStillValuesTheGame) {
  if (testing::kSanitized) GTEST_SKIP() << "a sanitizer cannot run under a low ulimit -v";
  const std::string game = TempPath("unsearched.plovix");
  const CliRun solved =
      RunCli({"solve", "dcba", "--strategy=beam", "--width=16", "--no-records", "--save=" + game});
  ASSERT_EQ(solved.code, 0) << solved.err;
  const std::vector<std::string> log = Lines(solved.out);
  ASSERT_GE(log.size(), 2u);
  const std::string hits = log[log.size() - 2].substr(std::string("Total Hits: ").size());
  const CliRun run = RunCli(
      {"analyse", "--game=" + game, "--width=1048576", "--threads=1", "--no-records"}, "", 200000);
  EXPECT_EQ(run.code, 4) << run.err;
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_EQ(run.err.rfind("plovix-cli: the beam search needs ", 0), 0u) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  ASSERT_GE(rows.size(), 2u) << run.out;
  std::istringstream first(rows[1]);
  std::string index, played, needed, total, move, source;
  first >> index >> played >> needed >> total >> move >> source;
  EXPECT_EQ(needed, hits) << rows[1];
  EXPECT_EQ(source, "game") << rows[1];
  EXPECT_EQ(run.out.find("lost ground"), std::string::npos) << run.out;
  std::remove(game.c_str());
}

TEST(CliMemory, WhatCannotFitIsRefusedWithExitFour) {
  if (testing::kSanitized) GTEST_SKIP() << "a sanitizer cannot run under a low ulimit -v";
  struct Case {
    std::vector<std::string> args;
    long limit_kib;
    std::vector<std::string> named;  // texts the message must hold
  };
  const Case cases[] = {
      // Estimated at gigabytes: refused before the search starts, saying what was measured.
      {{"solve", "dcba", "--strategy=beam", "--width=1048576", "--threads=1"},
       200000,
       {"MiB", "--width", "the address-space limit (ulimit -v) leaves ", " for 1 thread"}},
      {{"solve", "dcba", "--strategy=beam", "--width=1048576", "--threads=4"},
       200000,
       {"MiB", "a smaller --width or fewer --threads", " for 4 threads"}},
      // Given threads are kept: 256 thread stacks alone take more than the limit.
      {{"solve", "dcba", "--strategy=beam", "--threads=256"},
       100000,
       {"MiB", "fewer --threads", " for 256 threads"}},
      // 256 thread stacks do not fit: the pool cannot start.
      {{"solve", "dcba", "--threads=256"}, 100000, {"threads", "fewer --threads"}},
      {{"suggest", "--board=-", "--threads=256"}, 100000, {"threads", "fewer --threads"}},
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
// standard error that names the limit; the game is played and printed as usual. The default
// threads fit where their stacks and arenas once took the whole limit: the look-ahead at
// 100 MB, the beam at 1 GB.
TEST(CliMemory, WidthsAreNarrowedToFitTheLimit) {
  if (testing::kSanitized) GTEST_SKIP() << "a sanitizer cannot run under a low ulimit -v";
  struct Case {
    std::vector<std::string> args;
    long limit_kib;
    std::string note;  // the start of the line on standard error; empty: none
  };
  const Case cases[] = {
      {{"solve", "dcba", "--strategy=beam", "--threads=1"},
       30000,
       "plovix-cli: the address-space limit (ulimit -v) leaves "},
      {{"solve", "dcba", "--strategy=beam", "--threads=16"},
       30000,
       "plovix-cli: the address-space limit (ulimit -v) leaves "},
      // A given width is only checked: it runs quickly, on the threads asked or the default.
      {{"solve", "dcba", "--strategy=beam", "--width=256", "--threads=16"}, 1000000, ""},
      {{"solve", "dcba", "--strategy=beam", "--width=256"}, 1000000, ""},
      {{"solve", "dcba"}, 100000, ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    const CliRun run = RunCli(c.args, "", c.limit_kib);
    EXPECT_EQ(run.code, 0) << joined << run.err;
    const std::vector<std::string> err = Lines(run.err);
    if (c.note.empty()) {
      // Narrowed or not, by the machine's figures: at most the one line.
      EXPECT_LE(err.size(), 1u) << joined << run.err;
    } else {
      ASSERT_EQ(err.size(), 1u) << joined << run.err;
      EXPECT_EQ(err[0].rfind(c.note, 0), 0u) << err[0];
      EXPECT_NE(err[0].find(" MiB for "), std::string::npos) << err[0];
      EXPECT_NE(err[0].find(": beam widths narrowed to "), std::string::npos) << err[0];
    }
    const std::vector<std::string> out = Lines(run.out);
    ASSERT_GE(out.size(), 2u) << joined;
    EXPECT_EQ(out.back(), "Blocs left: 0") << joined;
    EXPECT_EQ(out[out.size() - 2].rfind("Total Hits: ", 0), 0u) << joined;
  }
}

// Every command, run with --records on another program's database, a damaged library and a
// read-only one: none changes a byte of them; each says what stands in its way in one line,
// and the read-only library is listed, checked and exported as it is.
TEST(CliRecords, NoCommandChangesAForeignADamagedOrAReadOnlyLibrary) {
  plovix::testing::TempFolder folder("plovix-cli-records");
  const std::string game = folder / "g.plovix";
  ASSERT_EQ(RunCli({"solve", "dcba", "--strategy=beam", "--width=8", "--threads=1",
                    "--save=" + game, "--no-records"})
                .code,
            0);
  // A good library, and its export to import.
  const std::string good = folder / "good.sqlite";
  ASSERT_EQ(
      RunCli({"solve", "dcba", "--strategy=beam", "--width=8", "--threads=1", "--records=" + good})
          .code,
      0);
  const CliRun exported = RunCli({"records", "export", "--records=" + good});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const std::string lines = folder / "lines.jsonl";
  WriteFile(lines, exported.out);

  const std::string foreign = folder / "foreign.db";
  ASSERT_TRUE(plovix::testing::MakeForeignDatabase(foreign, 0));
  const std::string damaged = folder / "damaged.sqlite";
  std::filesystem::copy_file(good, damaged);
  ASSERT_TRUE(plovix::testing::DamageAPage(damaged));
  // Read-only: a read-only mount where this process may mount one (root writes through any
  // permission), else a read-only file in a read-only folder.
  std::filesystem::create_directory(folder / "ro");
  const std::string read_only = folder / "ro/records.sqlite";
  std::optional<plovix::testing::Mount> mount;
  if (geteuid() == 0) {
    mount.emplace(folder / "ro", "1m");
    if (!mount->mounted()) GTEST_SKIP() << "root, and no read-only mount can be made here";
  }
  std::filesystem::copy_file(good, read_only);
  if (mount) {
    ASSERT_TRUE(mount->MakeReadOnly());
  } else {
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
    std::filesystem::permissions(
        folder / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }

  struct Library {
    std::string path;
    const char* says;  // the line every command that meets it prints
    bool lists;        // whether the read-only commands read it
  };
  const Library libraries[] = {
      {foreign, "not a Plovix library; left unchanged", false},
      {damaged, "damaged", false},
      {read_only, "cannot be written (read-only)", true},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"play", "dcba", "0,F"},
      {"solve", "dcba", "--strategy=beam", "--width=64", "--threads=2"},
      {"sweep", "--random=2", "--width=64", "--threads=2"},
      {"analyse", "--game=" + game, "--width=4", "--threads=1"},
      {"records"},
      {"records", "check"},
      {"records", "export"},
      {"records", "import", lines},
  };
  for (const Library& library : libraries) {
    const std::string bytes = ReadFile(library.path);
    ASSERT_FALSE(bytes.empty());
    for (std::vector<std::string> args : commands) {
      const std::string name =
          args[0] + (args.size() > 1 && args[0] == "records" ? " " + args[1] : "");
      SCOPED_TRACE(name + " on " + library.path);
      args.push_back("--records=" + library.path);
      const CliRun run = RunCli(args);
      EXPECT_TRUE(ReadFile(library.path) == bytes) << "the library was changed";
      const std::vector<std::string> err = Lines(run.err);
      const auto named = std::count_if(err.begin(), err.end(), [&](const std::string& line) {
        return line.find("records library") != std::string::npos ||
               line.find("--records") != std::string::npos;
      });
      // The analysis reads the library's lines, and writes none.
      const bool reads = (args[0] == "records" && args[1] != "import") || args[0] == "analyse";
      if (library.lists && reads) {
        // Read as it is: the line it holds, and nothing to say.
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(named, 0) << run.err;
        if (args[0] == "analyse") {
          EXPECT_FALSE(run.out.empty());
        } else {
          EXPECT_NE(run.out.find(name == "records check" ? "ok" : "dcba"), std::string::npos)
              << run.out;
        }
        continue;
      }
      EXPECT_EQ(named, 1) << run.err;
      if (args[0] == "play") {
        // It keeps nothing: --records is not one of its options.
        EXPECT_EQ(run.code, 2) << run.err;
        continue;
      }
      EXPECT_NE(run.err.find(library.says), std::string::npos) << run.err;
      if (args[0] == "solve" || args[0] == "sweep" || args[0] == "analyse") {
        // The search is not the library's: it succeeds and prints its result.
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_FALSE(run.out.empty());
      } else {
        EXPECT_EQ(run.code, 5) << run.err;
      }
    }
  }
  // Nothing was made beside the other program's database (a library of ours may have its
  // -wal and -shm beside it, as SQLite keeps them).
  std::set<std::string> beside;
  for (const std::string& name : folder.Names()) {
    if (name.starts_with("foreign.db")) beside.insert(name);
  }
  EXPECT_EQ(beside, std::set<std::string>{"foreign.db"});
  // Writable again, so that the folder can be removed.
  if (!mount) std::filesystem::permissions(folder / "ro", std::filesystem::perms::owner_all);
}

// Commands that only read make nothing where there is no library, and say so; "-" is no
// library; with no home nothing is kept, and the commands that would keep something say so
// once.
TEST(CliRecords, ReadingMakesNothingAndAMissingHomeIsSaidOnce) {
  plovix::testing::TempFolder folder("plovix-cli-records");
  const std::string missing = folder / "typo/records.sqlite";
  for (const char* action : {"", "check", "export"}) {
    SCOPED_TRACE(action);
    std::vector<std::string> args = {"records"};
    if (*action) args.push_back(action);
    args.push_back("--records=" + missing);
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.code, std::string(action) == "check" ? 5 : 0) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("no records library there"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(folder.Names().empty()) << "reading made a file or a folder";

  const CliRun dash = RunCli({"solve", "dcba", "--strategy=beam", "--width=8", "--records=-"});
  EXPECT_EQ(dash.code, 2);
  EXPECT_NE(dash.err.find("a records library is a file"), std::string::npos) << dash.err;

  // No HOME and no XDG_DATA_HOME: the children inherit this process's environment.
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string saved_home = home ? home : "", saved_data = data ? data : "";
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  const CliRun solved = RunCli({"solve", "dcba", "--strategy=beam", "--width=8", "--threads=1"});
  const CliRun swept = RunCli({"sweep", "--random=1", "--width=8", "--threads=1"});
  const CliRun listed = RunCli({"records"});
  if (home) setenv("HOME", saved_home.c_str(), 1);
  if (data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  for (const CliRun* run : {&solved, &swept}) {
    EXPECT_EQ(run->code, 0) << run->err;
    EXPECT_FALSE(run->out.empty());
    const std::vector<std::string> err = Lines(run->err);
    EXPECT_EQ(std::count_if(err.begin(), err.end(),
                            [](const std::string& line) {
                              return line.find("nothing is kept") != std::string::npos;
                            }),
              1)
        << run->err;
  }
  EXPECT_EQ(listed.code, 5);
  EXPECT_NE(listed.err.find("HOME is not set"), std::string::npos) << listed.err;
}

}  // namespace
}  // namespace plovix
