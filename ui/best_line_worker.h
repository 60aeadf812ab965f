// SPDX-License-Identifier: GPL-3.0-or-later
// The best-line worker: one beam search of the shortest clear on a thread of its own, with a
// pool of its own, its progress and its end handed to the window through a dispatcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/board.h"
#include "game/best_line.h"
#include "search/beam_solver.h"
#include "search/system_memory.h"
#include "ui/platform/ui_dispatcher.h"

namespace plovix::ui {

// The error box's text when the beam search cannot have the memory it needs.
inline constexpr std::string_view kBestLineOutOfMemoryText =
    "Pas assez de m\u00e9moire pour chercher la meilleure solution. Fermez d'autres programmes "
    "et r\u00e9essayez.";

// What the worker hands to the window. Thread rule: every member runs on the user-interface
// thread, inside a hand-off of the worker's dispatcher, never after the worker's Shutdown.
class BestLineHost {
 public:
  // The widths and threads the search runs at, once fitted to the memory (FitBeam); `fit`
  // fits.
  virtual void BestLineWidths(const BeamFit& fit) = 0;
  // A layer reached (between the search's layers).
  virtual void BestLineProgress(const BeamProgress& progress) = 0;
  // The search's end: its line (unchecked; the host replays it) and how it ended.
  virtual void BestLineFound(const BeamResult& result) = 0;
  // The search was refused before it started: even the narrowest widths on the fewest threads
  // allowed do not fit in what `fit` measured. The live game was never touched.
  virtual void BestLineRefused(const BeamFit& fit) = 0;
  // The search could not run or ended without a line: `message` says why (an allocation or a
  // thread that the system refused). The live game was never touched.
  virtual void BestLineFailed(const std::string& message) = 0;

 protected:
  ~BestLineHost() = default;
};

// The request of one search.
struct BestLineRequest {
  // The board to clear: a snapshot of the live board, taken when the search starts. Only the
  // codes a .. d and '?' (IsPackable).
  Board start{};
  // The options before the memory fit (BestLineOptions); the stop flag is the worker's own.
  BeamOptions options;
  // True when the widths were given and must not be narrowed (only checked).
  bool fixed_width = false;
  // The pool's participants, kept; 0 means ThreadPool::DefaultParticipants(), lowered to
  // what the memory holds.
  unsigned threads = 0;
  // Reads the memory figures the fit is judged by, on the search's thread before its pool
  // starts: ReadMemoryReadings, or the figures a test gives.
  std::function<MemoryReadings()> read_memory = ReadMemoryReadings;
};

// Owns at most one search thread at a time. User-interface thread only, unless a member says
// otherwise; `dispatcher` and `host` outlive the worker.
class BestLineWorker {
 public:
  BestLineWorker(UiDispatcher& dispatcher, BestLineHost& host)
      : dispatcher_(dispatcher), host_(&host) {}
  // Shuts down.
  ~BestLineWorker();
  BestLineWorker(const BestLineWorker&) = delete;
  BestLineWorker& operator=(const BestLineWorker&) = delete;

  // Starts a search of `request` on a new thread and returns at once; false (nothing started)
  // while one runs or after Shutdown. Exactly one of BestLineFound, BestLineRefused and
  // BestLineFailed follows, unless Shutdown comes first; BestLineWidths and BestLineProgress
  // come before it.
  bool Start(const BestLineRequest& request);
  // Asks the running search to end as on its time limit: it keeps its best line so far, which
  // BestLineFound hands over. Returns at once.
  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  // True from Start until the end's hand-off has run.
  bool running() const { return running_; }

  // Abandons the search: stops it, drops the hand-offs not yet run (the dispatcher is shut
  // down) and joins the thread. Nothing reaches the host afterwards. Idempotent.
  void Shutdown();

 private:
  // The thread body: the pool, the memory fit, the search; every effect a posted hand-off.
  void Run(BestLineRequest request);
  // The end's hand-off (user-interface thread): joins the finished thread.
  void Ended();

  UiDispatcher& dispatcher_;
  BestLineHost* host_;  // dereferenced only inside hand-offs, on the user-interface thread
  // Read by the search's threads per chunk of parents and per layer.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool running_ = false;
  bool shut_down_ = false;
};

}  // namespace plovix::ui
