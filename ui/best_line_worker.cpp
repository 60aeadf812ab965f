// SPDX-License-Identifier: GPL-3.0-or-later
// The search runs on its own thread and its own pool, so that neither the user-interface
// thread nor the suggestions' pool waits for it.
#include "ui/best_line_worker.h"

#include <system_error>
#include <utility>

#include "game/best_line.h"

namespace plovix::ui {

BestLineWorker::~BestLineWorker() {
  Shutdown();
}

bool BestLineWorker::Start(const BestLineRequest& request) {
  if (running_ || shut_down_) return false;
  if (thread_.joinable()) thread_.join();
  stop_.store(false, std::memory_order_relaxed);
  running_ = true;
  try {
    thread_ = std::thread(&BestLineWorker::Run, this, request);
  } catch (const std::system_error& e) {
    // No thread to be had: the search ends at once as one refused a pool thread would,
    // through the same hand-off, so the dialog goes back to its idle state.
    BestLineRefusal refusal;
    refusal.reason = BestLineRefusal::Reason::kNoThreads;
    refusal.system_message = e.code().message();
    BestLineHost* host = host_;
    dispatcher_.Post([this, host, refusal] {
      Ended();
      host->BestLineEnded(refusal);
    });
  }
  return true;
}

void BestLineWorker::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // In this order: the search ends at its next chunk, its hand-offs are dropped, and the
  // thread, which never waits for this one, can be joined.
  stop_.store(true, std::memory_order_relaxed);
  dispatcher_.Shutdown();
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void BestLineWorker::Ended() {
  running_ = false;
  // The end is the body's last hand-off: the thread returns right after posting it.
  if (thread_.joinable()) thread_.join();
}

void BestLineWorker::Run(BestLineRequest request) {
  BestLineHost* host = host_;
  BestLineObserver observer;
  observer.fitted = [&](const BeamFit& fit) {
    dispatcher_.Post([host, fit] { host->BestLineWidths(fit); });
  };
  observer.progress = [&](const BeamProgress& p) {
    dispatcher_.Post([host, p] { host->BestLineProgress(p); });
  };
  BestLineOutcome outcome = FindBestLine(request, &stop_, observer);
  // The pool is gone by now, so that the join in Ended waits for nothing but this thread's
  // return.
  dispatcher_.Post([this, host, ended = std::move(outcome)] {
    Ended();
    host->BestLineEnded(ended);
  });
}

}  // namespace plovix::ui
