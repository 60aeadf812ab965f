// SPDX-License-Identifier: GPL-3.0-or-later
// The shortest clear of a board by the beam solver, as both front ends ask for it: one request,
// the widths and threads fitted to the memory the system has, the pool, the search, and the
// line checked once on the literal rules through the game's one move path, as one value.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "game/game.h"
#include "search/beam_solver.h"
#include "search/deadline.h"
#include "search/system_memory.h"
#include "search/thread_pool.h"

namespace plovix {

// The beam options of a request: `width` (1 .. kMaxBeamWidth) for both the first beam and the
// restarts, run to the end with no work budget; else the default widths within the default
// work budget, and with a time limit that default
// search first, then growing while time remains. The stop flag is left unset. Pure.
BeamOptions BestLineOptions(std::optional<int> width, std::optional<double> time_limit_seconds);

// The address space each pool thread beyond the caller reserves: its stack
// (ThreadPool::kWorkerStackBytes) and its allocator arena (AllocatorReservePerThread). Any
// thread.
std::uint64_t ThreadReserveBytes();

// What a beam search asks of the memory fit.
struct BeamFitRequest {
  BeamOptions options;         // BestLineOptions of the request
  bool fixed_width = false;    // the widths were given: kept, only checked
  unsigned threads = 1;        // the pool's participants asked for, >= 1
  bool fixed_threads = false;  // the threads were given: kept, only checked
  int blocks = 0;              // blocks of the start board
};

// The widths and threads a search runs at, and what was measured: the front ends render it
// in their own words.
struct BeamFit {
  // The options to search with: the request's, or its widths narrowed (FitBeamWidths).
  BeamOptions options;
  // The pool's participants: the request's, or fewer.
  unsigned threads = 1;
  // BeamMemoryBytes of `options` on `threads`.
  std::uint64_t need_bytes = 0;
  // The least memory bound for `threads` threads, read before the pool starts; nothing when
  // the system gave no figure, and then nothing was checked.
  std::optional<MemoryBound> measured;
  // need_bytes <= measured's bytes: false when even the narrowest widths on the fewest
  // threads allowed do not fit, and the search must be refused.
  bool fits = true;
  bool narrowed = false;         // the widths were narrowed to fit
  bool threads_lowered = false;  // the threads were lowered to fit
};

// The memory choice of one beam search, from `readings` taken before its pool starts and
// `thread_reserve` bytes of address space for each thread beyond the first: at the threads
// asked for, the widths are halved together until they fit (unless fixed); when even that
// cannot fit and the threads were not given, the threads are lowered one by one, the widths
// fitted again at each, until they fit or one thread is left. Pure.
BeamFit FitBeam(const BeamFitRequest& request, const MemoryReadings& readings,
                std::uint64_t thread_reserve);

// The memory a look-ahead participant takes at most (its engine, plan and candidate lists),
// with room to spare.
inline constexpr std::uint64_t kLookaheadThreadBytes = std::uint64_t{1} << 20;

// The threads of a look-ahead's pool within the memory.
struct ThreadFit {
  unsigned threads = 1;
  std::optional<MemoryBound> measured;  // for `threads`; nothing when no figure is known
  bool lowered = false;                 // fewer than asked

  friend bool operator==(const ThreadFit&, const ThreadFit&) = default;
};

// `threads` (>= 1) lowered, unless `fixed`, until what the least bound leaves for them holds
// kLookaheadThreadBytes for each: as FitBeam, from readings taken before the pool starts.
// Pure.
ThreadFit FitLookaheadThreads(unsigned threads, bool fixed, const MemoryReadings& readings,
                              std::uint64_t thread_reserve);

// What a line did when replayed on the live rules.
struct LineCheck {
  std::int32_t hits = 0;         // clicks that removed a block
  std::int32_t blocks_left = 0;  // blocks left after the last click
  // True when the line claims as many clicks as it hit: every click removed a block.
  bool exact = false;

  bool cleared() const { return blocks_left == 0; }
};

// A line played once on the live rules.
struct ReplayedLine {
  // What the clicks did: the count is the rules', right even if the search were wrong.
  LineCheck check;
  // [0] is the board the line starts from, [i] the board after its first i clicks.
  std::vector<Board> positions;
  // The game after the line: its log, its hits and its clicks (each an undoable step), for a
  // report or a save.
  Game game;
};

// Plays `line` on `game` (started where the line starts) through Game::PlayMove with the
// game's own resolution, nothing drawn, and says what it did. The one replay of a line: the
// best line's, a known line's and an analysed game's alike. Pure; any thread.
ReplayedLine ReplayOnRules(Game game, std::span<const Click> line);
// The same from a board start (Game::StartFromBoard).
ReplayedLine ReplayOnRules(const Board& start, std::span<const Click> line);

// One request for the shortest clear, as either front end asks for it.
struct BestLineRequest {
  // The board to clear: only the codes a .. d and '?' (IsPackable), or the search is refused.
  Board start{};
  // A fixed width for both beams, kept (only checked against the memory) and run to its end;
  // nothing: the default widths within the default work budget, narrowed to the memory.
  std::optional<int> width{};
  // Seconds the search may take: the default search first, then wider beams while time
  // remains (BestLineOptions); nothing: the default search alone.
  std::optional<double> time_limit_seconds{};
  // The pool's participants, kept; 0: one per CPU this process may use, lowered to what the
  // memory holds.
  unsigned threads = 0;
  // The memory figures the fit is judged by, read on the searching thread before its pool
  // starts: ReadMemoryReadings, or the figures a test gives.
  std::function<MemoryReadings()> read_memory = ReadMemoryReadings;
  // The clock the time limit and the progress are read on; null: SteadySearchClock(). Must
  // outlive the search.
  const SearchClock* clock = nullptr;
};

// Why no search ran, or why it gave no line: a value each front end words in its language.
struct BestLineRefusal {
  enum class Reason {
    kBoardNotPackable,  // the board holds other codes than a .. d and '?'
    kMemoryTooSmall,    // even the narrowest widths on the fewest threads allowed do not fit
    kOutOfMemory,       // an allocation failed during the search (its memory is freed)
    kNoThreads,         // the system would not start one more thread
  };
  Reason reason = Reason::kOutOfMemory;
  // The memory fit judged (kMemoryTooSmall: `fits` is false) and whether the request fixed
  // the widths or the threads, which says what the user may lower.
  BeamFit memory{};
  bool fixed_width = false;
  bool fixed_threads = false;
  // kNoThreads: the system's message for the thread it refused.
  std::string system_message{};
};

// The search's end with a line.
struct BestLineFound {
  // The search's own account: its clicks in order, the rounds that ran at their widths, the
  // work, whether the line is proven shortest and what cut the search short (timed_out,
  // interrupted, budget_limited).
  BeamResult search;
  // The line replayed once on the live rules from the request's start.
  ReplayedLine replay;
  // The widths and threads the search ran at, and what was measured (narrowed, lowered).
  BeamFit memory;
};

using BestLineOutcome = std::variant<BestLineFound, BestLineRefusal>;

// What a search tells while it runs, on the searching thread; either may be empty.
struct BestLineObserver {
  // Once, when the widths and threads are fitted and the pool runs, before the first layer.
  std::function<void(const BeamFit&)> fitted{};
  // Between layers.
  std::function<void(const BeamProgress&)> progress{};
};

// The searches of one request's kind on one pool: the memory fit, made once before the pool
// starts, and then any number of searches, each replayed once on the live rules. For a front
// end that must act between the pool's start and the search (hold its signals, arm a stop) or
// that searches many boards on one pool; FindBestLine is the one-search form. One thread at a
// time; the pool is this object's own.
class BestLineSearch {
 public:
  // Fits `request`'s widths and threads to the memory (FitBeam) for boards of up to
  // `fit_blocks` blocks (at least the start's) and, when they fit, starts the pool. A refusal
  // is kept, not thrown: refusal() says it.
  explicit BestLineSearch(const BestLineRequest& request, int fit_blocks = 0);
  ~BestLineSearch();
  BestLineSearch(const BestLineSearch&) = delete;
  BestLineSearch& operator=(const BestLineSearch&) = delete;

  // The fit's or the pool's refusal; nothing when searches can run.
  const std::optional<BestLineRefusal>& refusal() const { return refusal_; }
  const BeamFit& fit() const { return fit_; }

  // Searches `start` (no more blocks than the fit's) with the request's widths, limit and
  // clock, ends as on its time limit once `stop` (if any) reads true, and replays the line.
  // Refused when `start` is not packable (whatever the fit), when refusal() is set, or when
  // the search runs out of memory or threads (the pool stays usable after an allocation
  // failure).
  BestLineOutcome Find(const Board& start, const std::atomic<bool>* stop,
                       const BestLineObserver& observer);

 private:
  BestLineRequest request_;
  BeamFit fit_;
  std::optional<BestLineRefusal> refusal_;
  std::unique_ptr<ThreadPool> pool_;
};

// The one entry point of both front ends: the memory fit, the pool, the search of
// request.start and one replay of its line, as one value. `stop` and the observer as
// BestLineSearch::Find. Runs on the calling thread (the window's worker, the command line's
// main thread); a failed allocation anywhere in it is a refusal, never an exception.
BestLineOutcome FindBestLine(const BestLineRequest& request, const std::atomic<bool>* stop,
                             const BestLineObserver& observer);

}  // namespace plovix
