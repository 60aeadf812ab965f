// SPDX-License-Identifier: GPL-3.0-or-later
// The shortest clear of a board by the beam solver, as both front ends ask for it: the options
// of a request, the widths fitted to the memory the system has, and the line checked on the
// literal rules through the game's one move path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "game/game.h"
#include "search/beam_solver.h"
#include "search/system_memory.h"

namespace plovix {

// The beam options of a request: `width` (1 .. kMaxBeamWidth) for both the first beam and the
// restarts, run to the end with no work budget; else the default widths within the default
// work budget and its line repaired (DefaultRepair), and with a time limit that default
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

// Plays `line` on `game` through Game::PlayMove with the game's own resolution (each click an
// undoable step, nothing drawn), and says what it did: the count is the rules', right even if
// the search were wrong. `game` must be where the line starts.
LineCheck ReplayLine(Game& game, std::span<const Click> line);

// The boards along `line` from `start`: [0] is `start`, [i] the board after its first i clicks
// on the live rules. Pure.
std::vector<Board> LinePositions(const Board& start, std::span<const Click> line);

}  // namespace plovix
