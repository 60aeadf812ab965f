// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a played game: for each position along it, the hits a bounded beam still
// needs to clear it, and the moves that lost ground. Plain C++; the command line and the
// window's background task call it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/move_log.h"
#include "game/game.h"

namespace plovix {

struct AnalysisOptions {
  // The beam's width at every position: small and fixed, so the analysis is quick and the
  // same on every machine.
  int width = 16;
  unsigned threads = 1;
};

// Position i is the board after the first i clicks (0 = the start).
struct MoveAnalysis {
  int index = 0;
  // Hits played to reach this position (clicks on empty cells do not count).
  int hits_played = 0;
  // The hits the beam still needs from here; nothing when it finds no clear (or the search
  // was stopped), 0 on a cleared board.
  std::optional<int> hits_needed;
  // The first click of the beam's line from here: the better move when the game's click lost
  // ground.
  std::optional<Click> better_click;
  // True when the click played from here (index < clicks) raised hits_played + hits_needed:
  // the game lost ground on this move.
  bool lost_ground = false;
};

// Called after each position: done positions, all positions. On the caller's thread.
using AnalysisProgress = std::function<void(int done, int total)>;

// One entry per position (clicks.size() + 1), fewer when `stop` becomes true: those searched
// before it. `stop` may be null; `progress` may be empty.
std::vector<MoveAnalysis> AnalyseGame(const GameStart& start, std::span<const Click> clicks,
                                      const AnalysisOptions& options,
                                      const AnalysisProgress& progress = {},
                                      const std::atomic<bool>* stop = nullptr);

}  // namespace plovix
