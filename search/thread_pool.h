// A persistent pool of search threads: started once, reused by every suggestion.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plovix {

// `participants` threads in all run the work of a ParallelFor: the calling thread plus
// participants - 1 workers that sleep on a condition variable between jobs (no spinning, so
// an idle pool costs nothing). One job at a time: concurrent callers are served in turn.
// Not re-entrant: a task must not call ParallelFor on the same pool.
class ThreadPool {
 public:
  // participants >= 1; 1 means the caller does everything and no thread is started.
  explicit ThreadPool(unsigned participants);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  unsigned participants() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Runs task(i) once for every i in [0, count), in any order and on any participant, and
  // returns when all have returned. Indices are handed out one at a time, so uneven tasks
  // balance. Everything a task wrote is visible to the caller when this returns. Tasks must
  // not throw.
  void ParallelFor(int count, const std::function<void(int)>& task);
  // The same, telling each task which participant runs it: task(i, p) with p in
  // [0, participants()), 0 being the calling thread. No two tasks with the same p run at once,
  // so p can index per-thread scratch state.
  void ParallelFor(int count, const std::function<void(int index, unsigned participant)>& task);

  // std::thread::hardware_concurrency(), at least 1.
  static unsigned DefaultParticipants();

 private:
  void WorkerLoop(unsigned participant);
  void RunIndices(unsigned participant);

  std::mutex job_mutex_;  // serialises callers of ParallelFor
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  // Job state: written under mutex_ before the generation moves on, read by the workers that
  // saw the new generation.
  const std::function<void(int, unsigned)>* task_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  std::uint64_t generation_ = 0;
  std::size_t pending_ = 0;  // workers that have not yet finished the current generation
  bool stop_ = false;
};

}  // namespace plovix
