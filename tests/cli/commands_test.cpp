// SPDX-License-Identifier: GPL-3.0-or-later
// The commands run in-process, where the test can make the memory run out on demand, drive
// the search's clock, and send a signal at a known point of a run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "core/board.h"
#include "tests/support/board_builder.h"
#include "tests/support/test_allocator.h"
#include "tests/support/test_clock.h"

namespace plovix::cli {
namespace {

// A large allocation that fails inside the beam's pool tasks ends the command with exit 4 and
// one line, whatever the thread; afterwards the same command runs as usual.
TEST(CliCommands, AFailedAllocationEndsTheSearchWithExitFour) {
  const std::vector<std::string> args = {"solve", "dcba", "--strategy=beam", "--width=4096",
                                         "--threads=3"};
  // The board comes from the sequence: standard input is never read.
  const int input = STDIN_FILENO;
  RunOutput failed;
  {
    // The beam's candidate tables, allocated by the participants, are larger than this.
    plovix::testing::FailingLargeAllocations fail(64 * 1024);
    failed = RunCli(args, input);
  }
  EXPECT_EQ(failed.exit_code, kExitOutOfMemory);
  EXPECT_TRUE(failed.out.empty());
  EXPECT_EQ(failed.err,
            "plovix-cli: not enough memory for the search: try a smaller --width or fewer "
            "--threads\n");

  const RunOutput after = RunCli(args, input);
  EXPECT_EQ(after.exit_code, kExitOk) << after.err;
  EXPECT_NE(after.out.find("Blocs left: 0\n"), std::string::npos) << after.out;
  ReleaseStopSignals();  // what main does once the output is written
}

// The digits that follow the first `key` in `text`; empty when there are none.
std::string NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const std::size_t begin = at + key.size();
  std::size_t end = begin;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return text.substr(begin, end - begin);
}

// A time limit that ends the beam search before its default search is done says so on
// standard error, with that search's widths, as the work budget's note does; a search whose
// default part ends within the limit says nothing. The time is the test's clock.
TEST(CliCommands, ATimeLimitThatCutsTheDefaultSearchSaysSo) {
  {
    // Every reading moves the clock a second on: 3 s run out within the first layers.
    plovix::testing::TestClock clock(std::chrono::seconds(1));
    RunHooks hooks;
    hooks.clock = &clock;
    const RunOutput run =
        RunCli(std::vector<std::string>{"solve", "dcba", "--strategy=beam", "--time-limit=3",
                                        "--threads=1", "--json"},
               STDIN_FILENO, nullptr, hooks);
    ReleaseStopSignals();
    ASSERT_EQ(run.exit_code, kExitOk) << run.err;
    // The first round's widths, as the JSON gives them: the default search's.
    const std::string width = NumberAfter(run.out, "\"rounds\": [{\"width\": ");
    const std::string restart_width = NumberAfter(run.out, ", \"restart_width\": ");
    ASSERT_FALSE(width.empty() || restart_width.empty()) << run.out;
    EXPECT_NE(run.out.find("\"rounds\": [{\"width\": " + width +
                           ", \"restart_width\": " + restart_width + ", \"completed\": false}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"blocks_left\": 0, \"end\": \"board_empty\""), std::string::npos);
    EXPECT_NE(run.out.find("\"timed_out\": true"), std::string::npos) << run.out;
    const std::string note =
        "plovix-cli: the time limit ended the search before the default search (beam widths " +
        width + " / " + restart_width + ") was done: the best line found by then is printed\n";
    ASSERT_GE(run.err.size(), note.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - note.size()), note) << run.err;
  }
  {
    // A clock that stands still: the default search of a small board ends, proven shortest.
    const std::string path = ::testing::TempDir() + "plovix_time_board_" + std::to_string(getpid());
    std::ofstream(path) << BoardToText(testing::BottomRows({"aabbc", "?ab?c", "cca?c", "a??bb"}));
    const int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    plovix::testing::TestClock clock;
    RunHooks hooks;
    hooks.clock = &clock;
    const RunOutput run = RunCli(std::vector<std::string>{"solve", "--board=-", "--strategy=beam",
                                                          "--time-limit=3", "--json"},
                                 input, nullptr, hooks);
    ReleaseStopSignals();
    close(input);
    std::remove(path.c_str());
    ASSERT_EQ(run.exit_code, kExitOk) << run.err;
    EXPECT_NE(run.out.find("\"timed_out\": false"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("time limit"), std::string::npos) << run.err;
  }
}

// Progress on a terminal is one line rewritten in place; into a pipe or a file it is plain
// lines: each piece of news at once, and otherwise one line per kPlainEverySeconds at most.
TEST(CliProgress, ATerminalRewritesOneLineAndAPipeGetsPlainLines) {
  struct Step {
    const char* text;
    double seconds;
    bool news;
  };
  const std::vector<Step> steps = {{"beam width 8: hit 1, 0 s", 0, true},
                                   {"beam width 8: hit 2, 3 s", 3, false},
                                   {"beam width 8: hit 3, 10 s", 10.5, false},
                                   {"hit 4", 12, true},
                                   {"hit 5", 21, false},
                                   {"hit 6", 22.5, false}};
  struct Case {
    const char* name;
    bool terminal;
    std::string expected;
  };
  const Case cases[] = {
      {"a pipe", false, "beam width 8: hit 1, 0 s\nbeam width 8: hit 3, 10 s\nhit 4\nhit 6\n"},
      {"a terminal", true,
       "\rbeam width 8: hit 1, 0 s\rbeam width 8: hit 2, 3 s\rbeam width 8: hit 3, 10 s"
       "\rhit 4                    \rhit 5\rhit 6\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream stream;
    {
      ProgressLine line(ProgressOutput(&stream, c.terminal));
      for (const Step& step : steps) line.Show(step.text, step.seconds, step.news);
    }
    EXPECT_EQ(stream.str(), c.expected) << c.name;
  }
}

// A beam solve's progress, on the test's clock (a second per reading, so that the search
// lasts long on it): into a pipe only with --progress, then as plain lines, each a new width
// or a better line or 10 s after the last; on a terminal a line rewritten in place, ended.
TEST(CliProgress, ABeamSolveShowsItIsAliveIntoAPipeWhenAsked) {
  const auto run = [](bool terminal, bool asked) {
    plovix::testing::TestClock clock(std::chrono::seconds(1));
    RunHooks hooks;
    hooks.clock = &clock;
    std::vector<std::string> args = {"solve",      "dcba",        "--strategy=beam",
                                     "--width=16", "--threads=1", "--no-records"};
    if (asked) args.push_back("--progress");
    std::ostringstream stream;
    const RunOutput output = RunCli(args, STDIN_FILENO, ProgressOutput(&stream, terminal), hooks);
    ReleaseStopSignals();
    EXPECT_EQ(output.exit_code, kExitOk) << output.err;
    return stream.str();
  };
  EXPECT_EQ(run(false, false), "");
  const std::string plain = run(false, true);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.find('\r'), std::string::npos) << plain;
  EXPECT_EQ(plain.back(), '\n');
  std::istringstream lines(plain);
  int count = 0;
  long last_seconds = 0;
  std::string last_best;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line.rfind("beam width 16: hit ", 0), 0u) << line;
    const std::size_t comma = line.rfind(", ");
    const long seconds = std::stol(line.substr(comma + 2));
    const std::size_t best_at = line.find(", best ");
    const std::string best =
        best_at == std::string::npos ? "" : line.substr(best_at, comma - best_at);
    if (count > 0 && best == last_best) {
      EXPECT_GE(seconds - last_seconds, 10) << plain;
    }
    last_seconds = seconds;
    last_best = best;
  }
  EXPECT_GT(count, 1) << plain;
  const std::string terminal = run(true, false);
  EXPECT_EQ(terminal.front(), '\r') << terminal;
  EXPECT_EQ(terminal.find('\n'), terminal.size() - 1) << terminal;
  EXPECT_EQ(run(true, true), terminal);
}

// A stop signal that comes once the search has ended (raised from the hook there) is held:
// the line is replayed, saved and reported whole, and the signal acts only when the caller
// releases it, once it has written the output, as main does.
TEST(CliCommandsDeathTest, AStopSignalAfterTheSearchWaitsForTheOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test's child runs this test again from the start: the path is handed to it.
  constexpr const char* kPathVariable = "PLOVIX_TEST_HELD_SAVE";
  if (std::getenv(kPathVariable) == nullptr) {
    setenv(kPathVariable,
           (::testing::TempDir() + "plovix_held_" + std::to_string(getpid())).c_str(), 1);
  }
  const std::string path = std::getenv(kPathVariable);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    std::remove(path.c_str());
    const auto run = [&path, number] {
      signal(number, SIG_DFL);
      RunHooks hooks;
      hooks.after_search = [number] { raise(number); };
      const RunOutput output =
          RunCli(std::vector<std::string>{"solve", "dcba", "--strategy=beam", "--width=16",
                                          "--threads=2", "--save=" + path},
                 STDIN_FILENO, nullptr, hooks);
      std::fputs(output.out.c_str(), stderr);
      std::fflush(stderr);
      ReleaseStopSignals();
      std::fputs("not ended by the signal\n", stderr);
      std::_Exit(0);
    };
    EXPECT_EXIT(run(), ::testing::KilledBySignal(number), "Total Hits: [0-9]+\nBlocs left: 0\n$")
        << strsignal(number);
    std::ifstream saved(path);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(text.str().rfind("plovix-game 1\nstart dcba\n", 0), 0u) << text.str();
    EXPECT_TRUE(text.str().ends_with("\nend\n")) << text.str();
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace plovix::cli
