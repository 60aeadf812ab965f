// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep in-process, where the test decides which write fails, when a stop signal comes
// and what memory the beam is fitted to: whatever ends a sweep, the same command run again
// prints the line of every position of its share.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "core/board_code.h"
#include "search/system_memory.h"
#include "tests/support/board_builder.h"
#include "tests/support/small_boards.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_clock.h"

namespace plovix::cli {
namespace {

using plovix::testing::BottomRows;

// The sweep's positions: seven small boards, each searched whole in a moment.
std::string SmallBoards() {
  return "--boards=" + plovix::testing::SmallBoardCodes();
}
constexpr std::size_t kBoards = plovix::testing::kSmallBoardCount;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line as a search decides it: every field but the date of the run that printed it.
std::vector<std::string> Undated(const std::vector<std::string>& lines) {
  static const std::regex date(", \"date\": \"[^\"]*\"");
  std::vector<std::string> undated;
  for (const std::string& line : lines) undated.push_back(std::regex_replace(line, date, ""));
  return undated;
}

// Collects what a sweep writes; the write numbered `fail_at` (from 1), if any, fails with
// `error` and nothing of it is kept, as on a closed pipe.
struct Writer {
  explicit Writer(int fail_at_write = 0, int fail_error = EPIPE)
      : fail_at(fail_at_write), error(fail_error) {}
  int fail_at;
  int error;
  int writes = 0;
  std::string out;

  OutputWriter Hook() {
    return [this](std::string_view text) {
      if (++writes == fail_at) return error;
      out.append(text);
      return 0;
    };
  }
};

RunOutput Sweep(const std::vector<std::string>& args, const RunHooks& hooks) {
  std::vector<std::string> all = {"sweep"};
  all.insert(all.end(), args.begin(), args.end());
  return RunCli(all, -1, {}, hooks);
}

RunOutput Sweep(const std::vector<std::string>& args, Writer& writer) {
  RunHooks hooks;
  hooks.write_out = writer.Hook();
  return Sweep(args, hooks);
}

// A sweep on `hooks`, what it writes collected into `out`.
RunOutput SweepInto(const std::vector<std::string>& args, std::string& out, RunHooks hooks) {
  hooks.write_out = [&out](std::string_view text) {
    out.append(text);
    return 0;
  };
  return Sweep(args, hooks);
}

// The output stops at the write that failed, and nothing from there on is marked: run again,
// the sweep searches exactly what it could not print and prints the whole, equal to a sweep
// never stopped. A write that fails on a line read back from the library changes nothing.
TEST(SweepStream, AWriteThatFailsStopsTheSweepAndARunAgainPrintsTheWhole) {
  Writer once;
  const RunOutput whole = Sweep({SmallBoards(), "--width=4", "--threads=1", "--no-records"}, once);
  ASSERT_EQ(whole.exit_code, kExitOk) << whole.err;
  const std::vector<std::string> all = Undated(Lines(once.out));
  ASSERT_EQ(all.size(), kBoards);
  EXPECT_EQ(whole.out, "") << "a streamed line is not buffered as well";

  struct Case {
    int fail_at;
    int error;
    const char* words;
  };
  for (const Case& c : {Case{1, EPIPE, "Broken pipe"}, Case{4, ENOSPC, "No space left"},
                        Case{7, EPIPE, "Broken pipe"}}) {
    SCOPED_TRACE(c.fail_at);
    plovix::testing::TempFolder folder("plovix-sweep");
    const std::vector<std::string> args = {SmallBoards(), "--width=4", "--threads=1",
                                           "--records=" + folder / "r.sqlite"};
    Writer failing(c.fail_at, c.error);
    const RunOutput stopped = Sweep(args, failing);
    EXPECT_EQ(stopped.exit_code, kExitOutputFailed);
    EXPECT_EQ(stopped.err.rfind("plovix-cli: cannot write the output: " + std::string(c.words), 0),
              0u)
        << stopped.err;
    const std::size_t printed = static_cast<std::size_t>(c.fail_at - 1);
    EXPECT_EQ(Undated(Lines(failing.out)),
              std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(printed)));

    Writer again;
    const RunOutput rerun = Sweep(args, again);
    ASSERT_EQ(rerun.exit_code, kExitOk) << rerun.err;
    EXPECT_EQ(Undated(Lines(again.out)), all);
    EXPECT_NE(rerun.err.find(std::to_string(kBoards - printed) + " searched, " +
                             std::to_string(printed) + " already searched"),
              std::string::npos)
        << rerun.err;
    // The lines printed again are the ones printed first, date and all.
    const std::vector<std::string> again_lines = Lines(again.out);
    EXPECT_EQ(std::vector<std::string>(again_lines.begin(),
                                       again_lines.begin() + static_cast<long>(printed)),
              Lines(failing.out));

    Writer closed_on_a_known_line(2);
    EXPECT_EQ(Sweep(args, closed_on_a_known_line).exit_code, kExitOutputFailed);
    Writer last;
    const RunOutput after = Sweep(args, last);
    EXPECT_EQ(Lines(last.out), Lines(again.out));
    EXPECT_NE(after.err.find("0 searched, 7 already searched"), std::string::npos) << after.err;
  }
}

// Gives `number` its default action while it lives (the test runner may have left it ignored,
// and an ignored signal stays ignored), then puts back what it found.
class DefaultAction {
 public:
  explicit DefaultAction(int number) : number_(number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number_, &action, &previous_);
  }
  ~DefaultAction() { sigaction(number_, &previous_, nullptr); }
  DefaultAction(const DefaultAction&) = delete;
  DefaultAction& operator=(const DefaultAction&) = delete;

 private:
  int number_;
  struct sigaction previous_ {};
};

// A stop signal during a sweep ends it after the position whose line is being written, which is
// kept; each signal has its own exit.
TEST(SweepStream, AStopSignalEndsTheSweepWithItsOwnExitAndKeepsWhatWasPrinted) {
  for (const auto& [number, code] :
       {std::pair{SIGHUP, kExitHungUp}, std::pair{SIGINT, kExitInterrupted},
        std::pair{SIGTERM, kExitTerminated}}) {
    SCOPED_TRACE(number);
    const DefaultAction by_default(number);
    plovix::testing::TempFolder folder("plovix-sweep");
    const std::vector<std::string> args = {SmallBoards(), "--width=4", "--threads=1",
                                           "--records=" + folder / "r.sqlite"};
    std::string out;
    RunHooks hooks;
    hooks.write_out = [&](std::string_view text) {
      out.append(text);
      raise(number);
      return 0;
    };
    const RunOutput stopped = Sweep(args, hooks);
    EXPECT_EQ(stopped.exit_code, code);
    EXPECT_EQ(Lines(out).size(), 1u);
    EXPECT_NE(stopped.err.find("interrupted"), std::string::npos) << stopped.err;
    Writer again;
    const RunOutput rerun = Sweep(args, again);
    EXPECT_EQ(Lines(again.out).size(), kBoards);
    EXPECT_EQ(Lines(again.out).front(), Lines(out).front());
    EXPECT_NE(rerun.err.find("6 searched, 1 already searched"), std::string::npos) << rerun.err;
  }
  ReleaseStopSignals();
}

// A stream that raises a signal at its first write: a stop that comes while the progress of
// the first position is shown.
class RaisingBuffer : public std::streambuf {
 public:
  explicit RaisingBuffer(int number) : number_(number) {}

 protected:
  int_type overflow(int_type c) override {
    Raise();
    return c == traits_type::eof() ? traits_type::not_eof(c) : c;
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    Raise();
    return count;
  }

 private:
  void Raise() {
    if (!raised_) raise(number_);
    raised_ = true;
  }
  int number_;
  bool raised_ = false;
};

TEST(SweepStream, AnalyseEndsWithEachStopSignalsOwnExit) {
  plovix::testing::TempFolder folder("plovix-analyse");
  const std::string game = folder / "g.plovix";
  const RunOutput saved =
      RunCli(std::vector<std::string>{"solve", "dcba", "--strategy=beam", "--width=4",
                                      "--threads=1", "--no-records", "--save=" + game},
             -1);
  ASSERT_EQ(saved.exit_code, kExitOk) << saved.err;
  ReleaseStopSignals();
  for (const auto& [number, code] :
       {std::pair{SIGHUP, kExitHungUp}, std::pair{SIGINT, kExitInterrupted},
        std::pair{SIGTERM, kExitTerminated}}) {
    SCOPED_TRACE(number);
    const DefaultAction by_default(number);
    RaisingBuffer buffer(number);
    std::ostream progress(&buffer);
    const RunOutput run =
        RunCli(std::vector<std::string>{"analyse", "--game=" + game, "--width=4", "--threads=1"},
               -1, ProgressOutput(&progress, true));
    EXPECT_EQ(run.exit_code, code) << run.err;
  }
}

// A beam the memory narrowed is not the one asked for: it is kept, and printed, under the
// widths it ran, said once on standard error; a sweep with the memory to search as asked
// searches every position again, and a narrowed sweep after it takes those lines.
TEST(SweepStream, ANarrowedBeamIsKeptUnderTheWidthsItRan) {
  plovix::testing::TempFolder folder("plovix-sweep");
  const std::vector<std::string> args = {SmallBoards(), "--threads=1",
                                         "--records=" + folder / "r.sqlite"};
  // Enough for the narrowest widths on these small boards, not for the default ones.
  const auto tight = [] { return MemoryReadings{.mem_available = std::uint64_t{48} << 20}; };
  const auto ample = [] { return MemoryReadings{.mem_available = std::uint64_t{1} << 40}; };
  const auto run = [&](const std::function<MemoryReadings()>& memory, std::string& out) {
    RunHooks hooks;
    hooks.read_memory = memory;
    return SweepInto(args, out, hooks);
  };
  std::string narrowed_out;
  const RunOutput narrowed = run(tight, narrowed_out);
  ASSERT_EQ(narrowed.exit_code, kExitOk) << narrowed.err;
  EXPECT_NE(narrowed.err.find("beam widths narrowed to"), std::string::npos) << narrowed.err;
  ASSERT_EQ(Lines(narrowed_out).size(), kBoards);
  for (const std::string& line : Lines(narrowed_out))
    EXPECT_NE(line.find("\"options\": \"beam default narrowed="), std::string::npos) << line;

  std::string narrowed_again;
  EXPECT_NE(run(tight, narrowed_again).err.find("0 searched, 7 already searched"),
            std::string::npos);
  EXPECT_EQ(narrowed_again, narrowed_out);

  std::string full_out;
  const RunOutput full = run(ample, full_out);
  EXPECT_EQ(full.err.find("narrowed"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("7 searched, 0 already searched"), std::string::npos) << full.err;
  for (const std::string& line : Lines(full_out))
    EXPECT_NE(line.find("\"options\": \"beam default\""), std::string::npos) << line;

  std::string after_full;
  run(tight, after_full);
  EXPECT_EQ(after_full, full_out);
}

// A first beam that the time limit cut is not the search asked for: kept apart, said, and
// searched again by the same command; one that ran to its end is taken as searched.
TEST(SweepStream, ABeamTheTimeLimitCutIsSearchedAgain) {
  plovix::testing::TempFolder folder("plovix-sweep");
  const std::vector<std::string> args = {"--random=2", "--width=64", "--time-limit=5",
                                         "--threads=1", "--records=" + folder / "r.sqlite"};
  const auto run = [&](const SearchClock* clock, std::string& out) {
    RunHooks hooks;
    hooks.clock = clock;
    return SweepInto(args, out, hooks);
  };
  // Every reading a minute on: the limit is past at the first layer.
  const plovix::testing::TestClock racing(std::chrono::minutes(1));
  std::string cut_out;
  const RunOutput cut = run(&racing, cut_out);
  ASSERT_EQ(cut.exit_code, kExitOk) << cut.err;
  EXPECT_NE(cut.err.find("the time limit ended the search before its first beam"),
            std::string::npos)
      << cut.err;
  ASSERT_EQ(Lines(cut_out).size(), 2u) << cut.err;
  for (const std::string& line : Lines(cut_out))
    EXPECT_NE(line.find("\"options\": \"beam width=64 time-limit=5 cut-by-time-limit\""),
              std::string::npos)
        << line;
  // Standing still, the clock lets the beam run to its end.
  const plovix::testing::TestClock still;
  std::string whole_out;
  const RunOutput whole = run(&still, whole_out);
  EXPECT_NE(whole.err.find("2 searched, 0 already searched"), std::string::npos) << whole.err;
  EXPECT_EQ(whole.err.find("time limit ended"), std::string::npos) << whole.err;
  std::string again_out;
  const RunOutput again = run(&still, again_out);
  EXPECT_NE(again.err.find("0 searched, 2 already searched"), std::string::npos) << again.err;
  EXPECT_EQ(again_out, whole_out);
}

}  // namespace
}  // namespace plovix::cli
