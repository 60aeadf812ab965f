// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a played game: for each position along it, the fewest hits of any line
// found from it (the solver's search, a known line, the game's own continuation), and the
// moves that lost ground. Plain C++; the command line and the window's background task call
// it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "game/best_line.h"
#include "game/game.h"

namespace plovix {

// A line that clears a position, as a front end knows it (the records library's best):
// nothing when none is known. Called on the analysing thread, once per position, with the
// position as a start of its own (position 0: the game's start; later ones: their board).
using KnownLineLookup =
    std::function<std::optional<std::vector<Click>>(int index, const GameStart& position)>;

struct AnalysisOptions {
  // The solver's search of each position, as `solve --strategy=beam` runs it: its width,
  // time limit, threads, memory figures and clock (its start is ignored). The default: the
  // default widths within the default work budget, one thread per CPU, the same values on
  // every thread count.
  BestLineRequest search{};
  // The known lines; may be empty.
  KnownLineLookup known{};
  // Between the layers of a position's search, on the analysing thread: the position and
  // the search's progress. May be empty.
  std::function<void(int index, const BeamProgress& progress)> searching{};
};

// Where a position's value comes from.
enum class AnalysisSource {
  kNone,    // no line known: the search found no clear, and the game does not clear
  kSearch,  // a search's line from here, or the rest of one from an earlier position
  kKnown,   // a known line (the records library's) from here, or the rest of one
  // The game's own continuation (a cleared board's too), shorter than every line found here. On a
  // tie the line found names the value, and the game's own click is still the better one.
  kGame,
};

// Position i is the board after the first i clicks (0 = the start).
struct MoveAnalysis {
  int index = 0;
  // Hits played to reach this position (clicks on empty cells do not count).
  int hits_played = 0;
  // The fewest hits of the lines found from here, never more than the game's own
  // continuation takes; nothing when no line clears it, 0 on a cleared board.
  std::optional<int> hits_needed;
  // The first click of that line: the game's own click when it is the game's continuation
  // (the next one that hits, across clicks on empty cells); nothing on a cleared board.
  std::optional<Click> better_click;
  AnalysisSource source = AnalysisSource::kNone;
  // The rise of hits_played + hits_needed from here to the next position: the hits the click
  // played from here lost against the best line found (0 when it kept the pace, or when
  // either side is unknown).
  int lost_hits = 0;
  bool lost_ground = false;  // lost_hits > 0
};

// A line known to clear one position, with where it came from.
struct FoundLine {
  std::vector<Click> clicks;  // every click removes a block
  AnalysisSource source = AnalysisSource::kSearch;
};

// The backward pass over a game: `boards` [i] is the board after the first i clicks of
// `clicks` (boards.size() == clicks.size() + 1), `found` [i] a line that clears boards[i]
// exactly (each click a hit), or nothing. Each position's value is the shorter of its found
// line and the game's continuation (1 + the next position's value after a hit, the next
// value itself after a click on an empty cell; the game's wins a tie), so hits_played +
// hits_needed never falls along the game, and a move lost ground only where it rose, by the
// rise. Pure.
std::vector<MoveAnalysis> ValueGame(std::span<const Board> boards, std::span<const Click> clicks,
                                    std::span<const std::optional<FoundLine>> found);

// Called after each position: done positions, all positions. On the analysing thread.
using AnalysisProgress = std::function<void(int done, int total)>;

struct GameAnalysis {
  // One entry per position (clicks.size() + 1), fewer when the analysis was stopped: those
  // reached before it, valued with the game's own continuation beyond them (no move of the
  // last lost ground: the next position was not searched).
  std::vector<MoveAnalysis> positions;
  bool stopped = false;
  // Positions whose search ran: the others were known, cleared, or on a line already found.
  int searched = 0;
  // Searches that the time limit ended before the default search was done: their values are
  // the machine's speed's.
  int cut_by_time = 0;
  // The search's widths and threads, fitted to the memory once for the whole game; nothing
  // when no search was needed.
  std::optional<BeamFit> fit;
  // Why no search could run (the memory, the threads, a board the beam cannot read): the
  // positions are then valued on known lines and the game's own continuation alone.
  std::optional<BestLineRefusal> refusal;
};

// Analyses the game of `clicks` from `start`: each position not yet known is searched, in
// order, on one pool; a position that lies on a line already found (the search's or a known
// one, the game following it) takes that line's rest and is not searched again. Ends early,
// at a position's end, once `stop` (may be null) reads true; a search cut by it gives no
// value. `progress` may be empty.
GameAnalysis AnalyseGame(const GameStart& start, std::span<const Click> clicks,
                         const AnalysisOptions& options, const AnalysisProgress& progress = {},
                         const std::atomic<bool>* stop = nullptr);

// Position `index` of a game from `start` as a start of its own, as KnownLineLookup is given
// it: the game's start for 0, else `board` (the position's) as a board start.
GameStart AnalysedPosition(const GameStart& start, int index, const Board& board);

// The word of `source` in the command line's output and its JSON: "none", "search",
// "known", "game".
const char* AnalysisSourceName(AnalysisSource source);

}  // namespace plovix
