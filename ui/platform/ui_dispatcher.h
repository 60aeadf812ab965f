// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off from worker threads to the user-interface thread.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace plovix {

// A mutex-guarded queue of functions, drained on the thread that owns the dispatcher (the
// user-interface thread) after a data-less posted wake-up. Our own queue rather than lambdas
// posted through Qt keeps the synchronisation visible to ThreadSanitizer: nothing of ours
// travels through Qt's event queue, only an empty event.
//
// The owner must make sure no other thread uses the dispatcher once it is destroyed (join the
// workers after Shutdown, before destroying it).
class UiDispatcher : public QObject {
  Q_OBJECT

 public:
  explicit UiDispatcher(QObject* parent = nullptr);
  // Shuts down.
  ~UiDispatcher() override;

  // Any thread: queue `fn` to run on the owner thread, in posting order (Call's items share
  // that order); returns at once. Dropped without running once the dispatcher is shut down.
  void Post(std::function<void()> fn);

  // Any thread: run `fn` on the owner thread and return when it has run (true), or when the
  // dispatcher has been shut down first (false). On the owner thread itself `fn` runs at once.
  // A shutdown releases the caller even while `fn` is running (a modal box inside it), so
  // `fn` must capture by value, never the caller's locals.
  bool Call(std::function<void()> fn);

  // Owner thread: run everything queued so far (and whatever those functions queue). Items
  // may open modal loops, which drain the queue further in the meantime.
  void Drain();

  // Owner thread: accept nothing more; drop the queue without running it and release every
  // blocked caller with false, including one whose function is running now.
  void Shutdown();

  bool shut_down() const;

  // Items queued and not yet taken; for tests and diagnostics.
  std::size_t queued() const;

  // Any thread: wake the owner thread's event loop (e.g. after setting a flag it waits on).
  void Wake();

 protected:
  // The wake-up event: drains the queue.
  void customEvent(QEvent* event) override;

 private:
  // The answer to one Call: given once, by whichever of Drain and Shutdown comes first.
  struct Answer {
    std::promise<bool> promise;
    bool given = false;  // guarded by mutex_
  };
  struct Item {
    std::function<void()> fn;
    std::shared_ptr<Answer> answer;  // set for Call: the caller waits on its future
  };
  // Gives `answer` its value unless it already has one. Holds mutex_.
  static void GiveLocked(Answer& answer, bool value);

  mutable std::mutex mutex_;
  std::deque<Item> queue_;
  std::deque<std::shared_ptr<Answer>> running_;  // Calls whose function runs now (nested)
  bool wake_pending_ = false;
  bool closed_ = false;
};

}  // namespace plovix
