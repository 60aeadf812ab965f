// Every worker acknowledges every generation, so a late waker never touches a finished job.
#include "search/thread_pool.h"

namespace plovix {

ThreadPool::ThreadPool(unsigned participants) {
  const unsigned workers = participants > 1 ? participants - 1 : 0;
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i + 1); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

unsigned ThreadPool::DefaultParticipants() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

void ThreadPool::RunIndices(unsigned participant) {
  for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
       i = next_.fetch_add(1, std::memory_order_relaxed)) {
    (*task_)(i, participant);
  }
}

void ThreadPool::WorkerLoop(unsigned participant) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    RunIndices(participant);
    {
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}

void ThreadPool::ParallelFor(int count, const std::function<void(int)>& task) {
  ParallelFor(count, std::function<void(int, unsigned)>([&task](int i, unsigned) { task(i); }));
}

void ThreadPool::ParallelFor(int count, const std::function<void(int, unsigned)>& task) {
  if (count <= 0) return;
  std::lock_guard job(job_mutex_);
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(i, 0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    pending_ = workers_.size();
    ++generation_;
  }
  wake_.notify_all();
  RunIndices(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  task_ = nullptr;
}

}  // namespace plovix
