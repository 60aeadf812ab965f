// SPDX-License-Identifier: GPL-3.0-or-later
// The fast, split candidate scan against the literal sequential one: the whole result on seeded
// boards and thresholds, the debug switch turned on during a split scan, and the stop flag.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/fast_engine.h"
#include "core/rules.h"
#include "search/suggest.h"
#include "search/thread_pool.h"
#include "tests/support/board_builder.h"
#include "tests/support/hang_guard.h"
#include "tests/support/random_boards.h"
#include "tests/support/sanitizer.h"

namespace plovix {
namespace {

using testing::RandomPlayBoard;
using testing::RecordingObserver;
using testing::SparseBoard;

struct RecordingHandoff : SuggestionHandoff {
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override {
    events.push_back("known " + std::to_string(depth) + " " + std::to_string(lines));
  }
  void ResultReady(const SuggestionResult& r) override {
    events.push_back("ready " + std::to_string(r.best));
  }
  std::vector<std::string> events;
};

// Every candidate in scan order on this thread, with `engine`.
template <MoveEngine Engine>
SuggestionResult Sequential(Engine& engine, const Board& board, const SearchLimits& limits,
                            std::vector<std::string>* events) {
  RecordingHandoff handoff;
  const SuggestionResult result = SuggestWith(engine, board, limits, handoff);
  if (events != nullptr) *events = handoff.events;
  return result;
}

// The reference: the literal rules, every candidate in scan order on this thread.
SuggestionResult LiteralSequential(const Board& board, const SearchLimits& limits,
                                   std::vector<std::string>* events = nullptr) {
  Resolution resolution;
  LiteralEngine engine(resolution);
  return Sequential(engine, board, limits, events);
}

// The reference for the split scans. Under ThreadSanitizer the literal rules take nearly all
// of the time and run on one thread, where it finds nothing: there the fast engine's scan on
// this thread stands in (the other builds check it against the literal rules).
SuggestionResult SequentialReference(const Board& board, const SearchLimits& limits,
                                     std::vector<std::string>* events) {
  if (!testing::kThreadSanitized) return LiteralSequential(board, limits, events);
  FastEngine engine;
  return Sequential(engine, board, limits, events);
}

std::string Describe(const SuggestionResult& r) {
  std::string text = "depth " + std::to_string(r.depth) + " lines " + std::to_string(r.lines) +
                     " best " + std::to_string(r.best) + " plan";
  for (const PlanStep& s : r.plan) {
    text += " (" + std::to_string(s.Col) + "," + std::to_string(s.Row) + "," +
            std::to_string(s.Score) + ")";
  }
  return text;
}

// Depth `depth` for every block count; lines from the defaults or, with `random_lines`, each
// line trigger a random count so that the rows searched change from level to level.
SearchLimits Limits(std::mt19937& rng, int depth, bool random_lines) {
  SearchLimits limits;
  limits.SetDefaults();
  if (depth > 0) {
    for (int k = 1; k <= kDepthLevels; ++k) limits.set_depth_trigger(k, k == depth ? 256 : -1);
  }
  if (random_lines) {
    std::uniform_int_distribution<std::int32_t> trigger(-1, 20);
    for (int k = 1; k <= kLineLevels; ++k) limits.set_line_trigger(k, trigger(rng));
  }
  return limits;
}

struct DiffCase {
  const char* kind;
  int blocks;  // at most this many blocks
  int depth;   // 0: the default depth triggers
  bool random_lines;
  int boards;
};

// Small boards for the deep limits, so that plans with leftover scores from other subtrees are
// common and the literal reference stays quick.
constexpr DiffCase kDiffCases[] = {
    {"play", 256, 0, false, 2},   {"play", 60, 0, false, 3},   {"play", 26, 0, false, 3},
    {"play", 14, 3, false, 10},   {"play", 11, 4, false, 10},  {"play", 9, 5, false, 6},
    {"play", 30, 2, true, 8},     {"play", 12, 4, true, 10},   {"play", 9, 5, true, 4},
    {"sparse", 12, 3, false, 10}, {"sparse", 9, 5, false, 5},  {"sparse", 40, 2, true, 6},
    {"sparse", 10, 4, true, 10},  {"sparse", 256, 2, false, 1}};

// AddressSanitizer tries fewer boards per row, as the literal reference is slow there; every
// row still runs.
constexpr int kBoardDivisor = testing::kAddressSanitized ? 4 : 1;

TEST(ParallelSuggestion, EqualsTheLiteralSequentialOneOnSeededBoards) {
  ThreadPool one(1), two(2), three(3), eight(8);
  std::uint32_t seed = 7001;
  for (const DiffCase& c : kDiffCases) {
    for (int b = 0; b < (c.boards + kBoardDivisor - 1) / kBoardDivisor; ++b, ++seed) {
      std::mt19937 rng(seed);
      const Board board = std::string(c.kind) == "play" ? RandomPlayBoard(rng, c.blocks)
                                                        : SparseBoard(rng, c.blocks);
      const SearchLimits limits = Limits(rng, c.depth, c.random_lines);
      std::vector<std::string> expected_events;
      const SuggestionResult expected = SequentialReference(board, limits, &expected_events);
      const std::string where = std::string(c.kind) + " board, seed " + std::to_string(seed) +
                                ", depth " + std::to_string(c.depth) +
                                (c.random_lines ? ", random lines" : "") + "; reference " +
                                Describe(expected);
      for (ThreadPool* pool : {static_cast<ThreadPool*>(nullptr), &one, &two, &three, &eight}) {
        const unsigned size = pool != nullptr ? pool->participants() : 0;
        // Forced split (every scan of two or more candidates goes to the pool), by whole
        // candidates and by the children of each candidate (from depth 2 on) ...
        for (const std::int32_t fine_depth : {kPlanSteps + 1, 2}) {
          RecordingHandoff handoff;
          const SuggestionResult split = RunSuggestion({.snapshot = board,
                                                        .limits = limits,
                                                        .handoff = handoff,
                                                        .scan = {pool, 0, fine_depth}});
          ASSERT_EQ(split, expected) << where << "; pool " << size << ", fine split from depth "
                                     << fine_depth << " got " << Describe(split);
          ASSERT_EQ(handoff.events, expected_events) << where << "; pool " << size;
        }
        // ... and the split as RunSuggestion judges it.
        RecordingHandoff judged;
        ASSERT_EQ(
            RunSuggestion({.snapshot = board, .limits = limits, .handoff = judged, .scan = {pool}}),
            expected)
            << where << "; pool " << size;
      }
    }
  }
}

TEST(ParallelSuggestion, FullStartBoardsAndABoardTheFastEngineCannotHold) {
  ThreadPool pool(4);
  SearchLimits limits;
  limits.SetDefaults();
  for (const char* sequence : {"dcba", "baab", "cdbc"}) {
    const Board board = TemplateWithSequence(sequence);
    ASSERT_FALSE(HasCluster(board)) << sequence;
    RecordingHandoff handoff;
    EXPECT_EQ(RunSuggestion(
                  {.snapshot = board, .limits = limits, .handoff = handoff, .scan = {&pool, 0}}),
              LiteralSequential(board, limits))
        << sequence;
  }
  // Any byte other than '?' is a block to the literal rules; such a board is searched by them,
  // one mark map per thread. Depth 3 over twelve blocks of which two are 'x'.
  std::mt19937 rng(99);
  Board odd = SparseBoard(rng, 12);
  int changed = 0;
  for (int i = kCellCount - 1; i >= 0 && changed < 2; --i) {
    if (odd[i] != kEmpty) {
      odd[i] = 'x';
      ++changed;
    }
  }
  ASSERT_FALSE(IsPackable(odd));
  const SearchLimits deep = Limits(rng, 3, false);
  for (ThreadPool* p : {static_cast<ThreadPool*>(nullptr), &pool}) {
    RecordingHandoff handoff;
    EXPECT_EQ(RunSuggestion({.snapshot = odd, .limits = deep, .handoff = handoff, .scan = {p, 0}}),
              LiteralSequential(odd, deep));
  }
}

TEST(EstimateScanWork, GrowsWithDepthAndCandidates) {
  EXPECT_EQ(EstimateScanWork(0, 3), 1);
  EXPECT_EQ(EstimateScanWork(32, 0), 32);
  EXPECT_EQ(EstimateScanWork(32, 2), 32 * 31);
  EXPECT_EQ(EstimateScanWork(15, 5), 360360);
  EXPECT_EQ(EstimateScanWork(3, 5), 6);
  EXPECT_EQ(EstimateScanWork(300, 5), std::int64_t{1} << 40) << "saturates";
}

// Records each display with the thread that carried it out.
struct ThreadRecordingObserver : RecordingObserver {
  void DrawBoard(const Board& board) override {
    Note();
    RecordingObserver::DrawBoard(board);
  }
  void DrawDeleteMark(int col, int row) override {
    Note();
    RecordingObserver::DrawDeleteMark(col, row);
  }
  void ShowMessage(std::string_view text, std::string_view caption) override {
    Note();
    RecordingObserver::ShowMessage(text, caption);
  }
  void Note() { threads.push_back(std::this_thread::get_id()); }
  std::vector<std::thread::id> threads;
};

// Turns debug mode on as soon as depth and lines are known, before any candidate starts.
struct SwitchingHandoff : RecordingHandoff {
  explicit SwitchingHandoff(DebugSwitch& debug) : debug_(debug) {}
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override {
    RecordingHandoff::DepthAndLinesKnown(depth, lines);
    debug_.set(true);
  }
  DebugSwitch& debug_;
};

TEST(ParallelSuggestion, DebugSwitchedOnBeforeTheFirstCandidateShowsEveryDisplayInOrder) {
  // The switch goes on once the depth and lines are known (the search has begun on the fast
  // engine): every candidate is then still pending and runs literally, with its displays, in
  // scan order on the suggestion's thread, exactly as a search begun in debug mode shows them.
  std::mt19937 rng(4242);
  const Board board = RandomPlayBoard(rng, 12);
  const SearchLimits limits = Limits(rng, 2, false);
  DebugSwitch debug;
  ThreadPool pool(4);

  SwitchingHandoff switching(debug);
  // Split by whole candidates, then by the children of each candidate.
  for (const std::int32_t fine_depth : {kPlanSteps + 1, 2}) {
    SCOPED_TRACE("fine split from depth " + std::to_string(fine_depth));
    debug.set(false);
    ThreadRecordingObserver observer;
    const SuggestionResult result = RunSuggestion({.snapshot = board,
                                                   .limits = limits,
                                                   .handoff = switching,
                                                   .debug = &debug,
                                                   .observer = &observer,
                                                   .scan = {&pool, 0, fine_depth}});

    RecordingObserver expected_displays;
    RecordingHandoff handoff;
    const SuggestionResult expected =
        RunSuggestion({.snapshot = board,
                       .limits = limits,
                       .handoff = handoff,
                       .debug = &debug,
                       .observer = &expected_displays});  // on from the start
    EXPECT_EQ(result, expected);
    EXPECT_EQ(result, LiteralSequential(board, limits));
    ASSERT_FALSE(expected_displays.events.empty());
    EXPECT_EQ(observer.events, expected_displays.events);
    EXPECT_EQ(observer.boards, expected_displays.boards);
    for (std::thread::id id : observer.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(ParallelSuggestion, DebugSwitchedOnMidSearchShowsTheRemainingCandidatesInScanOrder) {
  // The switch goes on at some moment of a split scan. Whichever candidates were still pending
  // then, the displays are those of whole candidates, each exactly as the literal rules show
  // it, in scan order, all on the suggestion's thread; the result is the sequential one.
  std::mt19937 rng(77);
  // A smaller board under the sanitizers keeps the literal displays affordable there.
  const Board board = RandomPlayBoard(rng, testing::kSanitized ? 18 : 30);
  const SearchLimits limits = Limits(rng, 3, false);
  const SuggestionResult expected = LiteralSequential(board, limits);
  const std::vector<Candidate> candidates = ScanCandidates(board, expected.lines);
  ASSERT_GT(candidates.size(), 8u);

  // Each candidate's own displays, from the literal rules in debug mode.
  DebugSwitch on;
  on.set(true);
  std::vector<std::vector<std::string>> displays;
  for (const Candidate& candidate : candidates) {
    RecordingObserver recorder;
    Resolution resolution(&on, &recorder);
    LiteralEngine literal(resolution);
    EvaluateCandidate(literal, limits, board, CountBlocks(board), expected.depth, candidate);
    displays.push_back(recorder.events);
  }

  ThreadPool pool(2);
  bool some_ran_fast = false;
  bool some_pending = false;
  int runs = 0;
  // Later and later switches, until one lands between the first and the last candidate; the
  // sweep is repeated because on a loaded machine the switcher may start late every time.
  // Sanitizer builds make a few runs only: there the point is the race check, not the landing.
  const int sweeps = testing::kSanitized ? 1 : 5;
  for (int sweep = 0, delay_us = 0;
       sweep < sweeps && !(some_ran_fast && some_pending) && !(testing::kSanitized && runs >= 4);
       delay_us = delay_us > 50000 ? (++sweep, 0) : delay_us * 5 / 4 + 20) {
    DebugSwitch debug;
    ThreadRecordingObserver observer;
    RecordingHandoff handoff;
    const auto start = std::chrono::steady_clock::now();
    std::thread switcher([&] {
      // A spin, not a sleep: sleeps are too coarse for a scan of a millisecond or so.
      while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(delay_us)) {
      }
      debug.set(true);
    });
    // Every other run splits by the children of each candidate.
    const std::int32_t fine_depth = (++runs % 2 == 0) ? 2 : kPlanSteps + 1;
    const SuggestionResult result = RunSuggestion({.snapshot = board,
                                                   .limits = limits,
                                                   .handoff = handoff,
                                                   .debug = &debug,
                                                   .observer = &observer,
                                                   .scan = {&pool, 0, fine_depth}});
    switcher.join();
    ASSERT_EQ(result, expected) << "switch after " << delay_us << " us";
    for (std::thread::id id : observer.threads) ASSERT_EQ(id, std::this_thread::get_id());

    std::size_t at = 0;
    std::size_t shown = 0;
    for (const std::vector<std::string>& own : displays) {
      const bool matches = at + own.size() <= observer.events.size() &&
                           std::equal(own.begin(), own.end(),
                                      observer.events.begin() + static_cast<std::ptrdiff_t>(at));
      if (matches) {
        at += own.size();
        ++shown;
      }
    }
    ASSERT_EQ(at, observer.events.size())
        << "displays out of scan order or cut short, switch after " << delay_us << " us";
    if (shown > 0 && shown < candidates.size()) some_ran_fast = some_pending = true;
  }
  // Where the switch lands is up to the scheduler: a machine too busy for any sweep to land
  // one has checked the whole-candidate rule only, which is no fault of the program.
  if (!(some_ran_fast && some_pending)) GTEST_SKIP() << "no switch landed during the scan";
}

TEST(ParallelSuggestion, StopAbandonsASplitScan) {
  // All depth triggers and all line triggers 256: a depth 5 search over every block of a full
  // board, far beyond any test's time. Only the stop flag can end it.
  SearchLimits endless;
  for (int k = 1; k <= kDepthLevels; ++k) endless.set_depth_trigger(k, 256);
  for (int k = 1; k <= kLineLevels; ++k) endless.set_line_trigger(k, 256);
  const Board board = TemplateWithSequence("dcba");
  ThreadPool pool(4);
  // Says when the scan has begun; from then on only the stop can end it.
  struct BeginningHandoff : RecordingHandoff {
    void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override {
      RecordingHandoff::DepthAndLinesKnown(depth, lines);
      begun.set_value();
    }
    std::promise<void> begun;
  };
  for (const ScanOptions& options :
       {ScanOptions{&pool, 0}, ScanOptions{&pool, 0, 2}, ScanOptions{&pool}, ScanOptions{}}) {
    std::atomic<bool> stop{false};
    BeginningHandoff handoff;
    bool hung = false;
    std::thread stopper([&stop, &hung, begun = handoff.begun.get_future()] {
      hung = begun.wait_for(testing::kHangGuard) != std::future_status::ready;
      stop.store(true);
    });
    RunSuggestion(
        {.snapshot = board, .limits = endless, .handoff = handoff, .stop = &stop, .scan = options});
    stopper.join();
    EXPECT_FALSE(hung) << testing::HangMessage("the scan did not begin");
    EXPECT_EQ(handoff.events, (std::vector<std::string>{"known 5 16"}));
  }

  // Raised by a display of a pending candidate: the literal part stops too.
  std::atomic<bool> stop{false};
  testing::StoppingObserver observer(stop);
  DebugSwitch debug;
  SwitchingHandoff switching(debug);
  RunSuggestion({.snapshot = board,
                 .limits = endless,
                 .handoff = switching,
                 .debug = &debug,
                 .observer = &observer,
                 .stop = &stop,
                 .scan = {&pool, 0}});
  EXPECT_EQ(switching.events, (std::vector<std::string>{"known 5 16"}));
  EXPECT_LT(observer.boards.size(), 8u) << "the pending candidates went on after the stop";
}

}  // namespace
}  // namespace plovix
