// SPDX-License-Identifier: GPL-3.0-or-later
// The suggestion worker: one suggestion on its own thread, its effects handed to the window.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>
#include <thread>

#include "core/board.h"
#include "core/debug_observer.h"
#include "search/suggest.h"
#include "ui/platform/ui_dispatcher.h"
#include "ui/suggest_host.h"

namespace plovix::ui {

// The error box's text when a suggestion's search cannot have the memory it needs.
inline constexpr std::string_view kOutOfMemoryText =
    "Pas assez de m\u00e9moire pour chercher une suggestion. Fermez d'autres programmes et "
    "r\u00e9essayez.";

// Set once a worker has ended: its end step has been carried out (or dropped by a shutdown)
// and its body has returned. Outlives the worker object, so a wait on it stays valid when the
// worker has already freed itself.
class SuggestCompletion {
 public:
  bool done() const { return done_.load(std::memory_order_acquire); }
  // The worker's last act (or Create's, when nothing was started).
  void MarkDone() { done_.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> done_{false};
};

// What the window keeps of its workers, for a clean shutdown: the stop flag that every search
// tests, and the thread of the last worker created (each worker joins the one before it, so
// joining the last joins them all). User-interface thread only, unless a member says otherwise.
class SuggestWorkers {
 public:
  explicit SuggestWorkers(UiDispatcher& dispatcher) : dispatcher_(dispatcher) {}
  // Shuts down.
  ~SuggestWorkers();
  SuggestWorkers(const SuggestWorkers&) = delete;
  SuggestWorkers& operator=(const SuggestWorkers&) = delete;

  // Abandons every worker: the stop flag is set, the dispatcher is shut down (a worker blocked
  // in a hand-off is released without it running) and the threads are joined. No window is
  // touched by a worker afterwards, and no worker can be created any more. Idempotent.
  void Shutdown();
  bool shut_down() const { return shut_down_; }

  // The flag every search of these workers tests; true from Shutdown on. Any thread reads it.
  const std::atomic<bool>& stop_flag() const { return stop_; }

  // A new worker's place in the chain: takes the thread of the last worker created (none
  // before the first), which the new worker joins before its body begins.
  std::thread TakeLastThread() { return std::move(last_); }
  // Records the worker just started as the last one: its thread and its completion.
  void Started(std::thread thread, std::shared_ptr<const SuggestCompletion> completion);

  // The completion of the last worker created; null before the first.
  std::shared_ptr<const SuggestCompletion> last_completion() const { return last_completion_; }

  // A body's start and end (worker thread), for the two counts below.
  void BodyStarts();
  void BodyEnds() { bodies_running_.fetch_sub(1, std::memory_order_acq_rel); }
  // Observation point for the stress tests (any thread): the worker bodies running now, and
  // the most ever running at once. Each body counts itself from its start to its return.
  int bodies_running() const { return bodies_running_.load(std::memory_order_acquire); }
  int max_bodies_running() const { return max_bodies_running_.load(std::memory_order_acquire); }

 private:
  UiDispatcher& dispatcher_;
  std::atomic<bool> stop_{false};
  std::thread last_;
  std::shared_ptr<const SuggestCompletion> last_completion_;
  bool shut_down_ = false;
  std::atomic<int> bodies_running_{0};
  std::atomic<int> max_bodies_running_{0};
};

}  // namespace plovix::ui

// The worker: owns the request of its suggestion, with the snapshot of the live board taken
// at its creation, and runs it in its own thread; frees itself when its body has returned. It
// reaches the window only through its host (SuggestHost), and the host only through the
// host's dispatcher: the depth and lines are posted, the end step and, in debug mode, every
// display of its simulated moves are calls it waits for.
class TSuggest final : public plovix::SuggestionHandoff, public plovix::DebugObserver {
 public:
  // User-interface thread. In this order: disables "&Suggest Next" and "&Solve", copies the
  // live board, starts the thread. Its body begins once the previous worker (if any) has
  // ended. Keeps no reference to the worker: it frees itself. After the host's workers were
  // shut down, nothing starts and the completion returned is already done.
  static std::shared_ptr<const plovix::ui::SuggestCompletion> Create(plovix::ui::SuggestHost& host);

  // The thread body's hand-offs (worker thread).
  void DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) override;
  void ResultReady(const plovix::SuggestionResult& result) override;
  void DrawBoard(const plovix::Board& board) override;
  void DrawDeleteMark(int col, int row) override;
  void ShowMessage(std::string_view text, std::string_view caption) override;

 private:
  TSuggest(plovix::ui::SuggestHost& host, const plovix::Board& snapshot, std::thread previous,
           std::shared_ptr<plovix::ui::SuggestCompletion> completion);
  // The thread: waits for the previous worker, runs the body, marks the end, frees itself.
  static void ThreadMain(std::unique_ptr<TSuggest> self);
  // The suggestion on the snapshot. A search that runs out of memory (std::bad_alloc here or
  // in a task of the pool) ends as one that found nothing, and the error box says so.
  void Execute();
  // The end step of a suggestion without a result, and the error box; waits for both.
  void EndWithoutMemory();

  plovix::ui::SuggestHost* host_;  // dereferenced only inside hand-offs, on the UI thread
  plovix::UiDispatcher& dispatcher_;
  plovix::ui::SuggestWorkers& workers_;  // outlives the thread: it joins it
  const std::atomic<bool>& stop_;
  // The snapshot, the limits, this worker as hand-off and observer, the stop flag, the pool.
  const plovix::SuggestionRequest request_;
  std::thread previous_;
  std::shared_ptr<plovix::ui::SuggestCompletion> completion_;
  // What DepthAndLinesKnown reported, for the end step of a search without memory. Worker
  // thread.
  std::int32_t depth_ = 0;
  std::int32_t lines_ = 0;
};
