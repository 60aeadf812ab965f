// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the running program: the game, and what only the window adds to it. One
// instance, created by the program entry and owned there.
#pragma once

#include <cstdint>

#include "core/debug_observer.h"
#include "core/rules.h"
#include "game/game.h"
#include "search/limits.h"
#include "search/thread_pool.h"

namespace plovix::ui {

// Everything the program keeps for the life of the process. The windows hold a reference;
// none of them owns it.
//
// Thread rule: `game`, `resolution` and `SequenceSlot` are read and written on the
// user-interface thread only, and only through their operations (the game's board, log,
// counters, TotalHits, MovePlan and history change only through Game's operations). A worker
// searches a copy of the game's board; it reads `limits` and `debug`, whose entries are
// atomic, from its own thread, and uses `pool` while its body runs (one body at a time, never
// the user-interface thread).
struct GameState {
  // The live game: board, move log, shown counters, TotalHits, MovePlan, history, start.
  Game game;
  // The live moves' resolution with its mark map; the main window binds it to its displays,
  // so the clicks' cascades draw and, in debug mode, show their boxes.
  Resolution resolution;
  // DepthTrigger and LineTrigger.
  SearchLimits limits;
  // The check mark of the debug menu item.
  DebugSwitch debug;
  // The search threads that every suggestion's candidate scan shares.
  ThreadPool pool{ThreadPool::DefaultParticipants()};
  // The pick that the next click of the start sequence dialog makes, 0 .. 3.
  std::int32_t SequenceSlot = 0;
};

}  // namespace plovix::ui
