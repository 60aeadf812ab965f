// SPDX-License-Identifier: GPL-3.0-or-later
// Items run outside the lock so that a running item may post, call or open a modal loop.
#include "ui/platform/ui_dispatcher.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace plovix {
namespace {

// The only thing Qt carries for us: an empty event of a type of our own.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

UiDispatcher::UiDispatcher(QObject* parent) : QObject(parent) {}

UiDispatcher::~UiDispatcher() {
  Shutdown();
}

void UiDispatcher::Wake() {
  {
    std::lock_guard lock(mutex_);
    if (wake_pending_) return;
    wake_pending_ = true;
  }
  // The event is built and freed inside Qt and never read by us (customEvent ignores it).
  QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

void UiDispatcher::customEvent(QEvent*) {
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = false;
  }
  Drain();
}

void UiDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(Item{std::move(fn), nullptr});
  }
  Wake();
}

bool UiDispatcher::Call(std::function<void()> fn) {
  if (QThread::currentThread() == thread()) {
    if (shut_down()) return false;
    fn();
    return true;
  }
  auto answer = std::make_shared<Answer>();
  std::future<bool> result = answer->promise.get_future();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(Item{std::move(fn), std::move(answer)});
  }
  Wake();
  return result.get();
}

void UiDispatcher::GiveLocked(Answer& answer, bool value) {
  if (answer.given) return;
  answer.given = true;
  answer.promise.set_value(value);
}

void UiDispatcher::Drain() {
  for (;;) {
    Item item;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || closed_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
      if (item.answer) running_.push_back(item.answer);
    }
    item.fn();
    if (item.answer) {
      std::lock_guard lock(mutex_);
      GiveLocked(*item.answer, true);
      running_.erase(std::find(running_.begin(), running_.end(), item.answer));
    }
  }
}

void UiDispatcher::Shutdown() {
  std::deque<Item> dropped;  // destroyed outside the lock, with whatever the functions hold
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
    for (Item& item : dropped) {
      if (item.answer) GiveLocked(*item.answer, false);
    }
    // A function still running (a box open inside it) finishes on its own; its caller goes on.
    for (const std::shared_ptr<Answer>& answer : running_) GiveLocked(*answer, false);
  }
}

bool UiDispatcher::shut_down() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t UiDispatcher::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace plovix
