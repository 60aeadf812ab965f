// SPDX-License-Identifier: GPL-3.0-or-later
// The best-line worker: one search of the shortest clear (FindBestLine) on a thread of its
// own, with a pool of its own, its progress and its end handed to the window through a
// dispatcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/board.h"
#include "game/best_line.h"
#include "search/beam_solver.h"
#include "ui/error_text.h"
#include "ui/platform/ui_dispatcher.h"

namespace plovix::ui {

// What the worker hands to the window. Thread rule: every member runs on the user-interface
// thread, inside a hand-off of the worker's dispatcher, never after the worker's Shutdown.
class BestLineHost {
 public:
  // The widths and threads the search runs at, once fitted to the memory (FitBeam); `fit`
  // fits.
  virtual void BestLineWidths(const BeamFit& fit) = 0;
  // A layer reached (between the search's layers).
  virtual void BestLineProgress(const BeamProgress& progress) = 0;
  // The search's end: its line replayed on the live rules, or its refusal (the memory, a
  // thread or an allocation the system refused). On a refusal the live game was never touched.
  virtual void BestLineEnded(const BestLineOutcome& outcome) = 0;

 protected:
  ~BestLineHost() = default;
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

  // Starts FindBestLine(request) on a new thread, with the worker's own stop flag, and
  // returns at once; false (nothing started) while one runs or after Shutdown. BestLineEnded
  // follows, unless Shutdown comes first; BestLineWidths and BestLineProgress come before it.
  bool Start(const BestLineRequest& request);
  // Asks the running search to end as on its time limit: it keeps its best line so far, which
  // BestLineEnded hands over. Returns at once.
  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  // True from Start until the end's hand-off has run.
  bool running() const { return running_; }

  // Abandons the search: stops it, drops the hand-offs not yet run (the dispatcher is shut
  // down) and joins the thread. Nothing reaches the host afterwards. Idempotent.
  void Shutdown();

 private:
  // The thread body: FindBestLine; every effect a posted hand-off.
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
