// The state of the running game: one instance, created by the program entry and owned there.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"
#include "core/debug_observer.h"
#include "core/rules.h"
#include "search/limits.h"
#include "search/thread_pool.h"

#include "search/lookahead.h"

namespace plovix::ui {

// Everything the game keeps for the life of the process, zero-filled at start. The windows
// hold a reference; none of them owns it.
//
// Thread rule: every member is read and written on the user-interface thread only, except
// `limits` and `debug`, whose entries are atomic and may be read by a search thread, and
// `pool`, which belongs to the running worker.
struct GameState {
  // The live board: the game shown in the main window.
  Board board{};
  // The live resolution with its mark map; the main window binds it to its displays.
  Resolution resolution;
  // The plan of the last suggestion; nothing meaningful before the first one.
  Plan MovePlan{};
  // DepthTrigger and LineTrigger.
  SearchLimits limits;
  // The check mark of the debug menu item.
  DebugSwitch debug;
  // The search threads that every suggestion's candidate scan shares. Used only by the
  // worker whose body is running (one at a time), never by the user-interface thread.
  ThreadPool pool{ThreadPool::DefaultParticipants()};
  // Moves that removed a block since the last accepted start sequence.
  std::int32_t TotalHits = 0;
  // The pick that the next click of the start sequence dialog makes, 0 .. 3.
  std::int32_t SequenceSlot = 0;
};

}  // namespace plovix::ui
