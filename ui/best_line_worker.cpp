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
  thread_ = std::thread(&BestLineWorker::Run, this, request);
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
  const auto fail = [&](std::string message) {
    dispatcher_.Post([this, host, message = std::move(message)] {
      Ended();
      host->BestLineFailed(message);
    });
  };
  try {
    ThreadPool pool(request.threads > 0 ? request.threads : ThreadPool::DefaultParticipants());
    BeamOptions options = request.options;
    const unsigned threads = pool.participants();
    const std::optional<std::uint64_t> available = BeamMemoryAvailable(threads);
    bool narrowed = false;
    if (available) {
      const MemoryFit fit = FitBeamToMemory(options, request.fixed_width, threads,
                                            CountBlocks(request.start), *available);
      if (!fit.fits) return fail(std::string(kBestLineOutOfMemoryText));
      options = fit.options;
      narrowed = fit.narrowed;
    }
    options.stop = &stop_;
    dispatcher_.Post([host, options, narrowed, available] {
      host->BestLineWidths(options, narrowed, available);
    });
    const BeamResult result = SolveByBeam(request.start, options, pool, [&](const BeamProgress& p) {
      dispatcher_.Post([host, p] { host->BestLineProgress(p); });
    });
    dispatcher_.Post([this, host, result] {
      Ended();
      host->BestLineFound(result);
    });
  } catch (const std::bad_alloc&) {
    // The search's memory is freed by now (the pool hands a task's failure on to here).
    fail(std::string(kBestLineOutOfMemoryText));
  } catch (const std::system_error& e) {
    // What std::thread throws when the system cannot start one more pool thread.
    if (e.code() != std::errc::resource_unavailable_try_again) throw;
    fail(std::string(kBestLineOutOfMemoryText));
  }
}

}  // namespace plovix::ui
