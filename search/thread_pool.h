// SPDX-License-Identifier: GPL-3.0-or-later
// A persistent pool of search threads: started once, reused by every suggestion.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "search/task_runner.h"

namespace plovix {

// `participants` threads in all run the work of a ParallelFor: the calling thread plus
// participants - 1 workers. Between jobs a worker first spins for a short window (the spin
// window, 2 ms by default, pausing the processor between looks), so that the
// back-to-back jobs of a solve find it awake, then sleeps on a condition variable: an idle pool
// costs nothing once the window has passed. The caller waits for a job's last tasks the same
// way. The spin adapts to the machine: a thread that the system has preempted since its last
// wait (more threads want to run than there are CPUs) spins only a short window, enough for
// the next job of a beam layer, and the whole window again only after several waits in a row
// without being preempted; one that finds itself preempted while it spins sleeps at once. On a
// busy machine a long spin burns the share of the CPU that the working threads need, while a
// thread that sleeps between a layer's jobs waits for its turn on the CPU at every job.
// A job ends when its last task has returned: the caller never
// waits for a worker that had nothing to do (on a busy machine a sleeping worker may take
// milliseconds to be scheduled), and only as many workers are woken as the job has tasks
// beyond the caller's. One job at a time: concurrent callers are served in turn.
// Not re-entrant: a task must not call ParallelFor on the same pool.
class ThreadPool final : public TaskRunner {
 public:
  // How long a worker stays awake after a job, and the caller before it sleeps until the
  // job's last task returns. Waking a sleeping thread costs from tens of microseconds to
  // milliseconds on a busy machine, and the suggestions of a solve follow each other within
  // a millisecond or two: long enough to keep the workers awake through a whole solve, short
  // enough that an idle window costs nothing. Measured with bench/search_bench.cpp.
  static constexpr std::chrono::microseconds kDefaultSpin{2000};

  // The stack of each worker. The default (8 MiB, from ulimit -s) is address space that an
  // address-space limit counts in full for every thread; a task needs far less (the
  // look-ahead's deepest recursion and the beam's chunks are a few kilobytes). The sanitizer
  // runtimes make frames several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr std::size_t kWorkerStackBytes = std::size_t{4} << 20;
#else
  static constexpr std::size_t kWorkerStackBytes = std::size_t{512} << 10;
#endif

  // How often the calling thread has been preempted (its involuntary context switches so far):
  // what tells a waiting thread that the machine has more runnable threads than CPUs. Called
  // on every participant, before each of its waits.
  using PreemptionCount = std::uint64_t (*)();
  // The calling thread's involuntary context switches (getrusage RUSAGE_THREAD).
  static std::uint64_t ThreadPreemptions();

  // participants >= 1; 1 means the caller does everything and no thread is started. `spin`
  // 0 makes every wait a sleep. `preemptions` is read by every participant before its waits
  // (a test gives its own count). The workers are started with stacks of kWorkerStackBytes.
  // When a thread cannot be started, the ones already started are stopped and joined and a
  // std::system_error of its errno (EAGAIN when the system has no room) is thrown.
  explicit ThreadPool(unsigned participants, std::chrono::microseconds spin = kDefaultSpin,
                      PreemptionCount preemptions = ThreadPreemptions);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  unsigned participants() const override {
    return static_cast<unsigned>(workers_.size()) + 1;
  }

  // Runs task(i) once for every i in [0, count), in any order and on any participant, and
  // returns when all have returned. Indices are handed out one at a time, so uneven tasks
  // balance. Everything a task wrote is visible to the caller when this returns.
  // A task may throw (a std::bad_alloc, say) on any participant: the tasks not yet started
  // are then skipped, the job ends once the running ones have returned, and the first
  // exception is thrown on the caller. The pool stays usable.
  void ParallelFor(int count, const std::function<void(int)>& task);
  // The same, telling each task which participant runs it: task(i, p) with p in
  // [0, participants()), 0 being the calling thread. No two tasks with the same p run at once,
  // so p can index per-thread scratch state.
  void ParallelFor(int count,
                   const std::function<void(int index, unsigned participant)>& task) override;

  // The CPUs this process may run on (SystemCpusAllowed: the affinity mask, capped by a
  // cgroup CPU quota), at least 1. Reads the system each time.
  static unsigned DefaultParticipants();

  // How long one participant spins before it sleeps: the whole window while the system leaves
  // it running, none for a few waits after it was preempted. Each belongs to one thread at a
  // time (in the pool, a worker's to it and the caller's to the caller holding job_mutex_).
  class Patience {
   public:
    // Waits in a row without a preemption before a thread that was preempted spins the whole
    // window again: the long spin comes back once the machine has had room for the thread for
    // a while.
    static constexpr unsigned kCalmWaits = 8;
    // The window of a thread preempted within the last kCalmWaits waits (or `full`, if
    // shorter). A beam layer posts its jobs back to back: a thread that slept between them
    // would be woken for each, and on a machine with every CPU busy a woken thread may wait
    // milliseconds for its turn, holding the job up all that time. Measured with
    // scripts/load-ratio (docs/performance.md, "Under load").
    static constexpr std::chrono::microseconds kPreemptedSpin{500};
    // The window of the next wait, `preemptions` being the thread's count now.
    std::chrono::microseconds Window(std::uint64_t preemptions, std::chrono::microseconds full);

   private:
    std::uint64_t preemptions_ = 0;  // at the last wait
    bool known_ = false;
    unsigned calm_ = kCalmWaits;  // waits in a row since the last preemption, up to kCalmWaits
  };

  // Workers asleep on the condition variable right now; for tests of the idle pool.
  unsigned SleepingWorkers();

 private:
  void WorkerLoop(unsigned participant);
  // Stops the workers and joins them.
  void Stop();
  // Waits until a job newer than `seen` is posted (true, `seen` set to it) or the pool stops
  // (false): spins for the window the participant's patience gives, then sleeps.
  bool AwaitJob(std::uint64_t& seen, unsigned participant);
  // Claims and runs the tasks of job `generation` until none is left; once a task has
  // thrown, claims the rest without running them.
  void RunIndices(std::uint64_t generation, unsigned participant);
  // Keeps the job's first exception and makes its remaining tasks skip.
  void NoteFailure(std::exception_ptr error);

  std::mutex job_mutex_;            // serialises callers of ParallelFor
  std::vector<Patience> patience_;  // per participant; [0] is the caller's, under job_mutex_
  std::thread::id caller_;          // under job_mutex_: whose patience_[0] is
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<pthread_t> workers_;
  // The job: its generation, task count and next index packed into one word, so that one
  // compare-and-swap checks all three and claims an index of that job only; a late worker
  // can never claim an index of the next job with the previous job's count.
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<const std::function<void(int, unsigned)>*> task_{nullptr};
  std::atomic<int> finished_{0};     // tasks of the current job that have returned
  std::atomic<bool> failed_{false};  // a task of the current job has thrown
  std::exception_ptr error_;         // under mutex_: the current job's first exception
  std::chrono::microseconds spin_;
  PreemptionCount preemptions_;
  std::uint64_t generation_ = 0;  // under mutex_: the job the workers are woken for
  bool stop_ = false;             // under mutex_
  unsigned sleeping_ = 0;         // under mutex_: workers waiting on wake_
  // Copies of generation_ and stop_ that spinning workers read without the mutex; written
  // under it, after the job's fields.
  std::atomic<std::uint64_t> posted_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace plovix
