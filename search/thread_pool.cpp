// A job ends with its last task; workers that wake late find nothing left to claim.
#include "search/thread_pool.h"

#include <cassert>

namespace plovix {
namespace {

// claim_ = generation (24 bits) | count (20 bits) | next index (20 bits).
constexpr int kIndexBits = 20;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
constexpr std::uint64_t kGenerationMask = (std::uint64_t{1} << 24) - 1;

std::uint64_t Pack(std::uint64_t generation, int count) {
  return ((generation & kGenerationMask) << (2 * kIndexBits)) |
         (static_cast<std::uint64_t>(count) << kIndexBits);
}

}  // namespace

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

void ThreadPool::RunIndices(std::uint64_t generation, unsigned participant) {
  const std::uint64_t job = (generation & kGenerationMask) << (2 * kIndexBits);
  std::uint64_t claim = claim_.load(std::memory_order_acquire);
  for (;;) {
    if ((claim & ~((std::uint64_t{1} << (2 * kIndexBits)) - 1)) != job) return;
    const auto count = static_cast<int>((claim >> kIndexBits) & kIndexMask);
    const auto index = static_cast<int>(claim & kIndexMask);
    if (index >= count) return;
    // Read before the claim: a successful claim proves the job was still running, so this is
    // its task.
    const std::function<void(int, unsigned)>* task = task_.load(std::memory_order_acquire);
    if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      continue;
    }
    (*task)(index, participant);
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard lock(mutex_);
      done_.notify_all();
    }
    claim = claim_.load(std::memory_order_acquire);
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
    RunIndices(seen, participant);
  }
}

void ThreadPool::ParallelFor(int count, const std::function<void(int)>& task) {
  ParallelFor(count, std::function<void(int, unsigned)>([&task](int i, unsigned) { task(i); }));
}

void ThreadPool::ParallelFor(int count, const std::function<void(int, unsigned)>& task) {
  if (count <= 0) return;
  assert(static_cast<std::uint64_t>(count) <= kIndexMask);
  std::lock_guard job(job_mutex_);
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(i, 0);
    return;
  }
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    task_.store(&task, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    claim_.store(Pack(generation, count), std::memory_order_release);
  }
  // The caller takes tasks too, so count - 1 workers are enough.
  const std::size_t wanted = static_cast<std::size_t>(count - 1);
  if (wanted >= workers_.size()) {
    wake_.notify_all();
  } else {
    for (std::size_t i = 0; i < wanted; ++i) wake_.notify_one();
  }
  RunIndices(generation, 0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == count; });
}

}  // namespace plovix
