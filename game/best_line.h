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

namespace plovix {

// The beam options of a request: `width` (1 .. kMaxBeamWidth) for both the first beam and the
// restarts, run to the end with no work budget; else the default widths within the default
// work budget, and with a time limit the default search first, then growing while time
// remains. The stop flag is left unset. Pure.
BeamOptions BestLineOptions(std::optional<int> width, std::optional<double> time_limit_seconds);

// The widths a search may run at within `available_bytes`.
struct MemoryFit {
  // The options to search with: the request's, or its widths narrowed (FitBeamWidths).
  BeamOptions options;
  // BeamMemoryBytes of `options`.
  std::uint64_t need_bytes = 0;
  // need_bytes <= available_bytes: false when even the narrowest widths (or a fixed width)
  // do not fit, and the search must be refused.
  bool fits = true;
  // True when the widths were narrowed to fit.
  bool narrowed = false;
};

// The memory choice: `options` for a pool of `threads` participants and a start board of
// `blocks` blocks within `available_bytes`. With `fixed_width` (a width the user gave) the
// widths are kept and only checked; otherwise they are halved together until they fit. Pure.
MemoryFit FitBeamToMemory(const BeamOptions& options, bool fixed_width, unsigned threads,
                          int blocks, std::uint64_t available_bytes);

// The bytes a beam search on a pool of `threads` participants (already started) may still
// take, read from the system now; nothing when no bound is known. Any thread.
std::optional<std::uint64_t> BeamMemoryAvailable(unsigned threads);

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
