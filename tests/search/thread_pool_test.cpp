// SPDX-License-Identifier: GPL-3.0-or-later
// The pool runs every index exactly once, for any size, and survives many jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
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

// A count of preemptions that has grown at every look: the machine never leaves a thread alone.
std::atomic<std::uint64_t> always_preempted{0};
std::uint64_t AlwaysPreempted() {
  return always_preempted.fetch_add(1) + 1;
}

// With more runnable threads than CPUs a worker that spun would take the CPU from the threads
// with work: once the system has preempted it, it spins only the short window and then sleeps,
// however long its own window. An hour's window makes a pool that spun it anyway fail by the
// hang guard.
TEST(ThreadPool, WorkersThatWerePreemptedSleepInsteadOfSpinning) {
  ThreadPool pool(4, std::chrono::hours(1), AlwaysPreempted);
  std::atomic<int> total{0};
  for (int job = 0; job < 20; ++job) pool.ParallelFor(8, [&](int) { total.fetch_add(1); });
  EXPECT_EQ(total.load(), 160);
  ASSERT_TRUE(testing::WaitUntil([&] { return pool.SleepingWorkers() == 3; }))
      << testing::HangMessage("preempted workers kept spinning (" +
                              std::to_string(pool.SleepingWorkers()) + " of 3 asleep)");
  // Asleep, they still take the next jobs, and the caller, which sleeps too, sees them end.
  for (int job = 0; job < 20; ++job) pool.ParallelFor(100, [&](int) { total.fetch_add(1); });
  EXPECT_EQ(total.load(), 2160);
}

// The spin window, wait after wait, for a thread's count of preemptions: the whole window
// while the count stands still, the short one (kPreemptedSpin, or the whole if shorter) at a
// wait that finds it grown, and at the next waits until kCalmWaits in a row have found it
// still.
TEST(ThreadPool, ASpinWindowComesBackOnlyAfterCalmWaits) {
  using std::chrono::microseconds;
  constexpr unsigned kCalm = ThreadPool::Patience::kCalmWaits;
  constexpr microseconds kShort = ThreadPool::Patience::kPreemptedSpin;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> counts;  // the count at each wait
    std::vector<bool> spins;            // whether each wait spins the whole window
  };
  std::vector<std::uint64_t> calm_after(kCalm + 2, 5);
  calm_after[0] = 4;
  std::vector<bool> back(kCalm + 2, false);
  back[0] = true;  // the first look has nothing to compare with
  back[kCalm + 1] = true;
  const Case cases[] = {
      {"never preempted", {0, 0, 0, 0}, {true, true, true, true}},
      {"a first count that is not zero", {17, 17}, {true, true}},
      {"preempted at every wait", {1, 2, 3, 4}, {true, false, false, false}},
      {"preempted once, then calm", calm_after, back},
      {"preempted again before the window is back",
       {0, 1, 1, 1, 2, 2},
       {true, false, false, false, false, false}},
  };
  // The default window, one between the short one and it, and one shorter than the short one,
  // which a preempted thread keeps.
  const microseconds fulls[] = {ThreadPool::kDefaultSpin, kShort + microseconds(1), kShort / 2};
  for (const microseconds full : fulls) {
    const microseconds preempted = std::min(full, kShort);
    for (const Case& c : cases) {
      ThreadPool::Patience patience;
      for (std::size_t i = 0; i < c.counts.size(); ++i) {
        EXPECT_EQ(patience.Window(c.counts[i], full), c.spins[i] ? full : preempted)
            << c.name << ", a window of " << full.count() << " us, wait " << i;
      }
    }
  }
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

// A task that throws, on the caller or on a worker, reaches the caller once every other task
// has returned, and the pool serves the next jobs as before.
TEST(ThreadPool, ATaskThatThrowsReachesTheCallerAfterTheJobAndThePoolGoesOn) {
  struct Case {
    unsigned participants;
    unsigned thrower;  // the participant whose task throws; 0 is the caller
  };
  for (const Case& c : {Case{1, 0}, Case{4, 0}, Case{4, 3}}) {
    SCOPED_TRACE("participants " + std::to_string(c.participants) + " thrower " +
                 std::to_string(c.thrower));
    ThreadPool pool(c.participants);
    const int count = static_cast<int>(c.participants);
    // Every task waits until all have started, so each participant runs exactly one, the
    // thrower among them.
    std::atomic<int> started{0}, returned{0};
    std::atomic<bool> hang{false};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto job = [&](int, unsigned participant) {
      started.fetch_add(1);
      while (started.load() < count && !hang.load()) {
        if (std::chrono::steady_clock::now() > give_up) hang.store(true);
        std::this_thread::yield();
      }
      if (participant == c.thrower) throw std::runtime_error("task failed");
      returned.fetch_add(1);
    };
    try {
      pool.ParallelFor(count, std::function<void(int, unsigned)>(job));
      ADD_FAILURE() << "no exception reached the caller";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task failed");
    }
    ASSERT_FALSE(hang.load()) << "hang: the participants never all took a task";
    EXPECT_EQ(returned.load(), count - 1) << "the job ended before its other tasks returned";

    for (int round = 0; round < 3; ++round) {
      std::vector<std::atomic<int>> hits(100);
      EXPECT_NO_THROW(
          pool.ParallelFor(100, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); }));
      for (const std::atomic<int>& h : hits) ASSERT_EQ(h.load(), 1) << "round " << round;
    }
  }
}

// Once a task has thrown, the tasks not yet started are skipped: on a lone caller none after
// it runs, and on a pool no index runs twice and the job still ends.
TEST(ThreadPool, TasksAfterAFailureAreSkipped) {
  for (unsigned participants : {1u, 4u}) {
    ThreadPool pool(participants);
    std::vector<std::atomic<int>> hits(1000);
    EXPECT_THROW(pool.ParallelFor(1000,
                                  [&](int i) {
                                    hits[static_cast<std::size_t>(i)].fetch_add(1);
                                    if (i == 0) throw std::bad_alloc();
                                  }),
                 std::bad_alloc);
    int ran = 0;
    for (const std::atomic<int>& h : hits) {
      ASSERT_LE(h.load(), 1);
      ran += h.load();
    }
    if (participants == 1) {
      EXPECT_EQ(ran, 1);
    }
  }
}

}  // namespace
}  // namespace plovix
