// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs capture values only: a shutdown may release the worker while one still runs.
#include "ui/suggest_worker.h"

#include <new>
#include <string>
#include <utility>

namespace plovix::ui {

SuggestWorkers::~SuggestWorkers() {
  Shutdown();
}

void SuggestWorkers::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // In this order: the searches stop at their next node, a worker waiting in a hand-off is
  // released, and then every thread can be joined without running anything more here.
  stop_.store(true, std::memory_order_relaxed);
  dispatcher_.Shutdown();
  if (last_.joinable()) last_.join();
}

void SuggestWorkers::Started(std::thread thread,
                             std::shared_ptr<const SuggestCompletion> completion) {
  last_ = std::move(thread);
  last_completion_ = std::move(completion);
}

void SuggestWorkers::BodyStarts() {
  const int now = bodies_running_.fetch_add(1, std::memory_order_acq_rel) + 1;
  int seen = max_bodies_running_.load(std::memory_order_acquire);
  while (now > seen && !max_bodies_running_.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace plovix::ui

std::shared_ptr<const plovix::ui::SuggestCompletion> TSuggest::Create(
    plovix::ui::SuggestHost& host) {
  plovix::ui::SuggestWorkers& workers = host.workers();
  auto completion = std::make_shared<plovix::ui::SuggestCompletion>();
  if (workers.shut_down()) {
    completion->MarkDone();
    return completion;
  }
  host.SetSearchButtonsEnabled(false);
  const plovix::Board snapshot = host.LiveBoardSnapshot();
  auto worker =
      std::unique_ptr<TSuggest>(new TSuggest(host, snapshot, workers.TakeLastThread(), completion));
  workers.Started(std::thread(&TSuggest::ThreadMain, std::move(worker)), completion);
  return completion;
}

TSuggest::TSuggest(plovix::ui::SuggestHost& host, const plovix::Board& snapshot,
                   std::thread previous, std::shared_ptr<plovix::ui::SuggestCompletion> completion)
    : host_(&host),
      dispatcher_(host.dispatcher()),
      workers_(host.workers()),
      stop_(host.workers().stop_flag()),
      request_{.snapshot = snapshot,
               .limits = host.limits(),
               .handoff = *this,
               .debug = &host.debug_switch(),
               .observer = this,
               .stop = &stop_,
               .scan = {&host.pool()}},
      previous_(std::move(previous)),
      completion_(std::move(completion)) {}

void TSuggest::ThreadMain(std::unique_ptr<TSuggest> self) {
  // At most one body at a time: the previous worker has ended (its end step carried out,
  // since that step is a call it waits for) when its thread can be joined.
  if (self->previous_.joinable()) self->previous_.join();
  if (!self->stop_.load(std::memory_order_relaxed)) {
    self->workers_.BodyStarts();
    self->Execute();
    self->workers_.BodyEnds();
  }
  std::shared_ptr<plovix::ui::SuggestCompletion> completion = std::move(self->completion_);
  plovix::UiDispatcher& dispatcher = self->dispatcher_;
  self.reset();  // the worker frees itself once its body has returned
  completion->MarkDone();
  // The dispatcher outlives this thread: the window joins it before destroying either.
  dispatcher.Wake();
}

void TSuggest::Execute() {
  try {
    plovix::RunSuggestion(request_);
  } catch (const std::bad_alloc&) {
    // The search's memory is freed by now, so the end step can be handed over. A search
    // abandoned by a shutdown reports nothing, with or without memory.
    if (stop_.load(std::memory_order_relaxed)) return;
    try {
      EndWithoutMemory();
    } catch (const std::bad_alloc&) {
      // Not even that fits: the buttons stay disabled, but the program goes on.
    }
  }
}

void TSuggest::EndWithoutMemory() {
  plovix::ui::SuggestHost* host = host_;
  // As a suggestion that found no candidate: no marker, an empty stored plan (a solve stops
  // there) and the buttons back while blocks remain.
  const plovix::SuggestionResult nothing{depth_, lines_, plovix::kUnsetScore, plovix::EmptyPlan()};
  dispatcher_.Call([host, nothing] {
    host->PublishSuggestion(nothing);
    host->ShowError(plovix::ui::kOutOfMemoryText);
  });
}

void TSuggest::DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) {
  depth_ = depth;
  lines_ = lines;
  plovix::ui::SuggestHost* host = host_;
  dispatcher_.Post([host, depth, lines] { host->ShowSuggestParams(depth, lines); });
}

void TSuggest::ResultReady(const plovix::SuggestionResult& result) {
  plovix::ui::SuggestHost* host = host_;
  dispatcher_.Call([host, result] { host->PublishSuggestion(result); });
}

void TSuggest::DrawBoard(const plovix::Board& board) {
  plovix::ui::SuggestHost* host = host_;
  dispatcher_.Call([host, board] { host->DrawBoard(board); });
}

void TSuggest::DrawDeleteMark(int col, int row) {
  plovix::ui::SuggestHost* host = host_;
  dispatcher_.Call([host, col, row] { host->DrawDeleteMark(col, row); });
}

void TSuggest::ShowMessage(std::string_view text, std::string_view caption) {
  plovix::ui::SuggestHost* host = host_;
  dispatcher_.Call([host, text = std::string(text), caption = std::string(caption)] {
    host->ShowMessage(text, caption);
  });
}
