// SPDX-License-Identifier: GPL-3.0-or-later
// The search runs on its own thread and its own pool, so that neither the user-interface
// thread nor the suggestions' pool waits for it.
#include "ui/best_line_worker.h"

#include <new>
#include <system_error>
#include <utility>

#include "core/board.h"
#include "game/best_line.h"
#include "search/thread_pool.h"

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
  } catch (const std::system_error&) {
    // No thread to be had: the search ends at once as one without memory would, through
    // the same hand-off, so the dialog goes back to its idle state.
    BestLineHost* host = host_;
    dispatcher_.Post([this, host] {
      Ended();
      host->BestLineFailed(std::string(kBestLineOutOfMemoryText));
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
  std::optional<BeamResult> result;
  std::optional<BeamFit> refused;
  try {
    BeamFitRequest fit_request;
    fit_request.options = request.options;
    fit_request.fixed_width = request.fixed_width;
    fit_request.threads = request.threads > 0 ? request.threads : ThreadPool::DefaultParticipants();
    fit_request.fixed_threads = request.threads > 0;
    fit_request.blocks = CountBlocks(request.start);
    // Read before the pool starts, on this thread, whose own stack is mapped by now.
    const BeamFit fit = FitBeam(fit_request, request.read_memory(), ThreadReserveBytes());
    if (fit.fits) {
      // The pool is gone before the end is posted, so that the join in Ended waits for
      // nothing but this thread's return.
      ThreadPool pool(fit.threads);
      BeamOptions options = fit.options;
      options.stop = &stop_;
      dispatcher_.Post([host, fit] { host->BestLineWidths(fit); });
      result = SolveByBeam(request.start, options, pool, [&](const BeamProgress& p) {
        dispatcher_.Post([host, p] { host->BestLineProgress(p); });
      });
    } else {
      refused = fit;
    }
  } catch (const std::bad_alloc&) {
    // The search's memory is freed by now (the pool hands a task's failure on to here).
    result.reset();
  } catch (const std::system_error&) {
    // What the pool throws when the system cannot start one more thread; rethrown here it
    // would end the program.
    result.reset();
  }
  if (result) {
    dispatcher_.Post([this, host, found = std::move(*result)] {
      Ended();
      host->BestLineFound(found);
    });
  } else if (refused) {
    dispatcher_.Post([this, host, fit = *refused] {
      Ended();
      host->BestLineRefused(fit);
    });
  } else {
    dispatcher_.Post([this, host] {
      Ended();
      host->BestLineFailed(std::string(kBestLineOutOfMemoryText));
    });
  }
}

}  // namespace plovix::ui
