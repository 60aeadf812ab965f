// The pool runs every index exactly once, for any size, and survives many jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "search/thread_pool.h"
#include "tests/support/hang_guard.h"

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
  // A loaded machine may take long to run the workers through their spin window: the wait is
  // for the workers to sleep, however long they take.
  ASSERT_TRUE(testing::WaitUntil([&] { return pool.SleepingWorkers() == 3; }))
      << testing::HangMessage("the idle workers did not all fall asleep (" +
                              std::to_string(pool.SleepingWorkers()) + " of 3 asleep)");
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
  // Each task waits until a second thread has taken one: a pool that ran its tasks on one
  // thread would never finish the first (the hang guard ends the wait).
  ThreadPool pool(4);
  std::mutex m;
  std::condition_variable another_thread;
  std::set<std::thread::id> ids;
  bool gave_up = false;
  pool.ParallelFor(32, [&](int) {
    std::unique_lock lock(m);
    ids.insert(std::this_thread::get_id());
    another_thread.notify_all();
    if (!gave_up &&
        !another_thread.wait_for(lock, testing::kHangGuard, [&] { return ids.size() > 1; })) {
      gave_up = true;
    }
  });
  EXPECT_FALSE(gave_up) << testing::HangMessage("no second thread took a task");
  EXPECT_GT(ids.size(), 1u);
}

}  // namespace
}  // namespace plovix
