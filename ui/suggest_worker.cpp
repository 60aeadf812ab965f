// Hand-offs capture values only: a shutdown may release the worker while one still runs.
#include "ui/suggest_worker.h"

#include <new>
#include <string>
#include <utility>

#include "ui/main_window.h"
#include "ui/platform/error_display.h"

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

void SuggestWorkers::BodyStarts() {
  const int now = bodies_running_.fetch_add(1, std::memory_order_acq_rel) + 1;
  int seen = max_bodies_running_.load(std::memory_order_acquire);
  while (now > seen && !max_bodies_running_.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace plovix::ui

std::shared_ptr<const plovix::ui::SuggestCompletion> TSuggest::Create(TForm1& form) {
  plovix::ui::SuggestWorkers& workers = form.workers();
  auto completion = std::make_shared<plovix::ui::SuggestCompletion>();
  if (workers.shut_down()) {
    completion->MarkDone();
    return completion;
  }
  form.SetSearchButtonsEnabled(false);
  const plovix::Board snapshot = form.state().board;
  auto worker =
      std::unique_ptr<TSuggest>(new TSuggest(form, snapshot, std::move(workers.last_), completion));
  workers.last_ = std::thread(&TSuggest::ThreadMain, std::move(worker));
  workers.last_completion_ = completion;
  return completion;
}

TSuggest::TSuggest(TForm1& form, const plovix::Board& snapshot, std::thread previous,
                   std::shared_ptr<plovix::ui::SuggestCompletion> completion)
    : form_(&form),
      dispatcher_(form.dispatcher()),
      workers_(form.workers()),
      limits_(form.state().limits),
      debug_(form.state().debug),
      pool_(form.state().pool),
      stop_(form.workers().stop_),
      snapshot_(snapshot),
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
    plovix::RunSuggestion({.snapshot = snapshot_,
                           .limits = limits_,
                           .handoff = *this,
                           .debug = &debug_,
                           .observer = this,
                           .stop = &stop_,
                           .scan = {&pool_}});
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
  TForm1* form = form_;
  dispatcher_.Call([form] {
    // As a suggestion that found no candidate: no marker, an empty stored plan (a solve stops
    // there) and the buttons back while blocks remain.
    form->PublishSuggestion(plovix::kUnsetScore, plovix::EmptyPlan());
    plovix::ui::ShowHandlerError(plovix::ui::kOutOfMemoryText);
  });
}

void TSuggest::DepthAndLinesKnown(std::int32_t depth, std::int32_t lines) {
  TForm1* form = form_;
  dispatcher_.Post([form, depth, lines] { form->ShowSuggestParams(depth, lines); });
}

void TSuggest::ResultReady(const plovix::SuggestionResult& result) {
  TForm1* form = form_;
  dispatcher_.Call(
      [form, best = result.best, plan = result.plan] { form->PublishSuggestion(best, plan); });
}

void TSuggest::DrawBoard(const plovix::Board& board) {
  TForm1* form = form_;
  dispatcher_.Call([form, board] { form->DrawBoard(board); });
}

void TSuggest::DrawDeleteMark(int col, int row) {
  TForm1* form = form_;
  dispatcher_.Call([form, col, row] { form->DrawDeleteMark(col, row); });
}

void TSuggest::ShowMessage(std::string_view text, std::string_view caption) {
  TForm1* form = form_;
  dispatcher_.Call([form, text = std::string(text), caption = std::string(caption)] {
    form->ShowMessage(text, caption);
  });
}
