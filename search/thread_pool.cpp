// SPDX-License-Identifier: GPL-3.0-or-later
// A job ends with its last task; workers that wake late find nothing left to claim.
#include "search/thread_pool.h"

#include <sys/resource.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "search/system_cpus.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(PLOVIX_NO_X86_PATHS)
#include <immintrin.h>
#endif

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

// A hint that this thread is spinning: frees the core's resources for its sibling thread.
inline void Pause() {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(PLOVIX_NO_X86_PATHS)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// A gap between two looks of a spin longer than this means the thread was not running in
// between: the system gave its CPU to another thread. A look takes a microsecond or two.
constexpr auto kPreemptedGap = std::chrono::microseconds(200);

// Spins until done() or until `window` has passed; true when done() held. Gives up early, as
// if the window had passed, once it finds that it was preempted meanwhile: the spin is then
// taking the CPU from a thread that has work.
template <class Done>
bool SpinUntil(std::chrono::microseconds window, Done done) {
  if (window.count() <= 0) return done();
  auto last = std::chrono::steady_clock::now();
  const auto deadline = last + window;
  for (unsigned i = 1;; ++i) {
    if (done()) return true;
    // A burst of pauses between looks: a spinning thread may share its core with a working
    // one, and looks that come too often take that one's cycles.
    for (int k = 0; k < 8; ++k) Pause();
    // The clock is read now and then: a read costs more than a burst.
    if ((i & 3) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || now - last > kPreemptedGap) return done();
      last = now;
    }
  }
}

// Starts `body` on a thread of `stack_bytes` of stack: std::thread cannot choose its stack.
pthread_t StartThread(std::function<void()> body, std::size_t stack_bytes) {
  pthread_attr_t attr;
  if (const int error = pthread_attr_init(&attr); error != 0)
    throw std::system_error(error, std::generic_category(), "pthread_attr_init");
  int error = pthread_attr_setstacksize(&attr, stack_bytes);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread{};
  if (error == 0) {
    error = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
          const std::unique_ptr<std::function<void()>> run(
              static_cast<std::function<void()>*>(arg));
          (*run)();
          return nullptr;
        },
        owned.get());
  }
  pthread_attr_destroy(&attr);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
  owned.release();  // the thread owns it now
  return thread;
}

}  // namespace

std::uint64_t ThreadPool::ThreadPreemptions() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;  // unknown: never seen as preempted
  return static_cast<std::uint64_t>(usage.ru_nivcsw);
}

std::chrono::microseconds ThreadPool::Patience::Window(std::uint64_t preemptions,
                                                       std::chrono::microseconds full) {
  const bool preempted = known_ && preemptions != preemptions_;
  known_ = true;
  preemptions_ = preemptions;
  if (preempted) {
    calm_ = 0;
  } else if (calm_ < kCalmWaits) {
    ++calm_;
  }
  return calm_ >= kCalmWaits ? full : std::min(full, kPreemptedSpin);
}

ThreadPool::ThreadPool(unsigned participants, std::chrono::microseconds spin,
                       PreemptionCount preemptions)
    : patience_(participants > 1 ? participants : 1), spin_(spin), preemptions_(preemptions) {
  const unsigned workers = participants > 1 ? participants - 1 : 0;
  try {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
      workers_.push_back(StartThread([this, i] { WorkerLoop(i + 1); }, kWorkerStackBytes));
  } catch (...) {
    // No destructor runs for a half-built pool: the started workers are stopped and joined
    // here.
    Stop();
    throw;
  }
}

ThreadPool::~ThreadPool() {
  Stop();
}

void ThreadPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    stopping_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
  for (const pthread_t thread : workers_) pthread_join(thread, nullptr);
}

unsigned ThreadPool::DefaultParticipants() {
  return SystemCpusAllowed();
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
    // After a failure the job's remaining indices are claimed and counted, not run.
    if (!failed_.load(std::memory_order_acquire)) {
      try {
        (*task)(index, participant);
      } catch (...) {
        NoteFailure(std::current_exception());
      }
    }
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard lock(mutex_);
      done_.notify_all();
    }
    claim = claim_.load(std::memory_order_acquire);
  }
}

void ThreadPool::NoteFailure(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  if (!error_) error_ = std::move(error);
  failed_.store(true, std::memory_order_release);
}

unsigned ThreadPool::SleepingWorkers() {
  std::lock_guard lock(mutex_);
  return sleeping_;
}

bool ThreadPool::AwaitJob(std::uint64_t& seen, unsigned participant) {
  std::uint64_t posted = seen;
  const auto window = patience_[participant].Window(preemptions_(), spin_);
  const bool awake = SpinUntil(window, [&] {
    posted = posted_.load(std::memory_order_acquire);
    return posted != seen || stopping_.load(std::memory_order_acquire);
  });
  if (awake) {
    if (stopping_.load(std::memory_order_acquire)) return false;
    seen = posted;
    return true;
  }
  // The predicate is checked under the mutex that the caller posts under, so a job posted
  // between the last look and the sleep is never missed.
  std::unique_lock lock(mutex_);
  ++sleeping_;
  wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
  --sleeping_;
  if (stop_) return false;
  seen = generation_;
  return true;
}

void ThreadPool::WorkerLoop(unsigned participant) {
  std::uint64_t seen = 0;
  while (AwaitJob(seen, participant)) RunIndices(seen, participant);
}

void ThreadPool::ParallelFor(int count, const std::function<void(int)>& task) {
  ParallelFor(count, std::function<void(int, unsigned)>([&task](int i, unsigned) { task(i); }));
}

void ThreadPool::ParallelFor(int count, const std::function<void(int, unsigned)>& task) {
  if (count <= 0) return;
  assert(static_cast<std::uint64_t>(count) <= kIndexMask);
  std::lock_guard job(job_mutex_);
  if (workers_.empty() || count == 1) {
    // On the caller alone a throw ends the job at once: nothing else is running.
    for (int i = 0; i < count; ++i) task(i, 0);
    return;
  }
  std::uint64_t generation;
  std::size_t sleeping;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    task_.store(&task, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_relaxed);
    error_ = nullptr;
    claim_.store(Pack(generation, count), std::memory_order_release);
    posted_.store(generation, std::memory_order_release);
    sleeping = sleeping_;
  }
  // Spinning workers see the job by themselves. The caller takes tasks too, so count - 1
  // workers are enough; wake sleepers only for the tasks the awake ones cannot cover.
  const std::size_t awake = workers_.size() - sleeping;
  const std::size_t wanted = static_cast<std::size_t>(count - 1);
  if (wanted > awake) {
    const std::size_t more = wanted - awake;
    if (more >= sleeping) {
      wake_.notify_all();
    } else {
      for (std::size_t i = 0; i < more; ++i) wake_.notify_one();
    }
  }
  RunIndices(generation, 0);
  const auto all_done = [&] { return finished_.load(std::memory_order_acquire) == count; };
  // Callers may come from different threads: a caller's count is compared with its own.
  Patience& patience = patience_[0];
  if (caller_ != std::this_thread::get_id()) {
    caller_ = std::this_thread::get_id();
    patience = Patience();
  }
  if (!SpinUntil(patience.Window(preemptions_(), spin_), all_done)) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, all_done);
  }
  // Every task has returned or been skipped, so no participant touches the job any more.
  if (failed_.load(std::memory_order_acquire)) {
    std::exception_ptr error;
    {
      std::lock_guard lock(mutex_);
      error = std::exchange(error_, nullptr);
    }
    std::rethrow_exception(error);
  }
}

}  // namespace plovix
