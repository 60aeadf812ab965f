// SPDX-License-Identifier: GPL-3.0-or-later
// What a suggestion worker needs of the window that starts it: the one way a worker reaches
// the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/board.h"
#include "core/debug_observer.h"
#include "search/limits.h"
#include "search/suggest.h"
#include "search/thread_pool.h"
#include "ui/platform/ui_dispatcher.h"

namespace plovix::ui {

class SuggestWorkers;

// The host of the suggestion workers: the main window implements it, a test may implement it
// without any window. Thread rule: the worker calls the members marked "creation" on the
// user-interface thread while it is being created, and every other member only inside a
// hand-off of dispatcher(), which runs it on the user-interface thread; from its own thread it
// only reads the objects that limits(), debug_switch() and pool() return, and the stop flag of
// workers(). The DebugObserver calls are the displays of the worker's simulated moves in debug
// mode; each returns when its display has been carried out (a box: dismissed).
class SuggestHost : public DebugObserver {
 public:
  // Creation: the queue that carries the worker's effects onto the user-interface thread. It
  // outlives every worker thread (the host joins them first).
  virtual UiDispatcher& dispatcher() = 0;
  // Creation: the record of the host's workers: the stop flag, the chain of their threads.
  virtual SuggestWorkers& workers() = 0;
  // Creation: the thresholds (atomic entries, read by the search as it runs), the debug
  // switch (atomic) and the pool of search threads (used only by the running worker's body).
  // All three outlive every worker thread.
  virtual const SearchLimits& limits() = 0;
  virtual const DebugSwitch& debug_switch() = 0;
  virtual ThreadPool& pool() = 0;
  // Creation: a copy of the live board, the worker's snapshot.
  virtual Board LiveBoardSnapshot() = 0;
  // Creation: "&Suggest Next" and "&Solve" together; a worker only disables them (false), the
  // end step's PublishSuggestion decides whether they come back.
  virtual void SetSearchButtonsEnabled(bool enabled) = 0;

  // Hand-off: Label8 and Label10 := depth and lines, before the scan.
  virtual void ShowSuggestParams(std::int32_t depth, std::int32_t lines) = 0;
  // Hand-off, the end step: Label12, the markers, the store into the game's plan, and the
  // buttons back while the live board holds blocks.
  virtual void PublishSuggestion(const SuggestionResult& result) = 0;
  // Hand-off: a modal error box with `message`; returns when it is dismissed.
  virtual void ShowError(std::string_view message) = 0;
};

}  // namespace plovix::ui
