// Items run outside the lock so that a running item may post or call again.
#include "ui/platform/ui_dispatcher.h"

#include <QThread>

namespace plovix {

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
  QMetaObject::invokeMethod(this, &UiDispatcher::OnWake, Qt::QueuedConnection);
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
  std::promise<bool> done;
  std::future<bool> result = done.get_future();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(Item{std::move(fn), &done});
  }
  Wake();
  return result.get();
}

void UiDispatcher::OnWake() {
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = false;
  }
  Drain();
}

void UiDispatcher::Drain() {
  for (;;) {
    Item item;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || closed_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    item.fn();
    if (item.done) item.done->set_value(true);
  }
}

void UiDispatcher::Shutdown() {
  std::deque<Item> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  for (Item& item : dropped) {
    if (item.done) item.done->set_value(false);
  }
}

bool UiDispatcher::shut_down() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace plovix
