// The pool runs every index exactly once, for any size, and survives many jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "search/thread_pool.h"

namespace plovix {
namespace {

TEST(ThreadPool, RunsEachIndexOnceForEverySize) {
  for (unsigned participants : {1u, 2u, 4u, 9u}) {
    // Workers that spin between jobs, and workers that always sleep.
    for (const auto spin : {ThreadPool::kDefaultSpin, std::chrono::microseconds(0)}) {
      ThreadPool pool(participants, spin);
      EXPECT_EQ(pool.participants(), participants);
      for (int count : {0, 1, 2, 7, 100, 1000}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        pool.ParallelFor(count, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
        for (int i = 0; i < count; ++i) {
          ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1)
              << "participants " << participants << " count " << count << " index " << i;
        }
      }
    }
  }
}

TEST(ThreadPool, AnIdlePoolSleepsOnceTheSpinWindowHasPassed) {
  ThreadPool pool(4);
  std::atomic<int> total{0};
  for (int job = 0; job < 50; ++job) pool.ParallelFor(8, [&](int) { total.fetch_add(1); });
  EXPECT_EQ(total.load(), 400);
  // The window is a tenth of a millisecond; a loaded machine may take long to run the workers.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pool.SleepingWorkers() < 3 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(pool.SleepingWorkers(), 3u) << "workers still spinning after the window";
  // Sleeping workers still take the next job.
  pool.ParallelFor(100, [&](int) { total.fetch_add(1); });
  EXPECT_EQ(total.load(), 500);
}

TEST(ThreadPool, ServesManyJobsAndConcurrentCallersInTurn) {
  ThreadPool pool(4);
  std::atomic<long> total{0};
  auto caller = [&] {
    for (int job = 0; job < 200; ++job) {
      pool.ParallelFor(16, [&](int i) { total.fetch_add(i); });
    }
  };
  std::thread a(caller), b(caller);
  a.join();
  b.join();
  EXPECT_EQ(total.load(), 2L * 200 * (15 * 16 / 2));
}

TEST(ThreadPool, UsesMoreThanOneThreadWhenWorkIsSlow) {
  ThreadPool pool(4);
  std::mutex m;
  std::vector<std::thread::id> ids;
  pool.ParallelFor(32, [&](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(m);
    ids.push_back(std::this_thread::get_id());
  });
  std::sort(ids.begin(), ids.end());
  EXPECT_GT(std::unique(ids.begin(), ids.end()) - ids.begin(), 1);
}

}  // namespace
}  // namespace plovix
