// The hand-off from worker threads to the user-interface thread.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace plovix {

// A mutex-guarded queue of functions, drained on the thread that owns the dispatcher (the
// user-interface thread) after a data-less queued wake-up. Our own queue rather than
// lambdas posted through Qt keeps the synchronisation visible to ThreadSanitizer.
class UiDispatcher : public QObject {
  Q_OBJECT

 public:
  explicit UiDispatcher(QObject* parent = nullptr);
  ~UiDispatcher() override;

  // Any thread: queue `fn` to run on the owner thread, in posting order; returns at once.
  // Dropped without running once the dispatcher is shut down.
  void Post(std::function<void()> fn);

  // Any thread: run `fn` on the owner thread and return when it has run (true), or when the
  // dispatcher has been shut down first (false; `fn` did not run). On the owner thread
  // itself `fn` runs at once.
  bool Call(std::function<void()> fn);

  // Owner thread: run everything queued so far (and whatever those functions queue).
  void Drain();

  // Owner thread: accept nothing more; release blocked callers without running their work.
  void Shutdown();

  bool shut_down() const;

  // Any thread: wake the owner thread's event loop (e.g. after setting a flag it waits on).
  void Wake();

 private:
  struct Item {
    std::function<void()> fn;
    std::promise<bool>* done = nullptr;  // set for Call: the caller waits on it
  };
  void OnWake();

  mutable std::mutex mutex_;
  std::deque<Item> queue_;
  bool wake_pending_ = false;
  bool closed_ = false;
};

}  // namespace plovix
