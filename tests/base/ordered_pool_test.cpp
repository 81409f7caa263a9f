// The ordered pool: results come back in submission order whatever the workers'
// timing, failures are rethrown at their own task, and discarded work never shows.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/ordered_pool.h"

namespace zan {
namespace {

struct Square {
  int value = 0;
  std::thread::id thread;
};

// Task n takes a pseudo-random while, so later tasks often finish first.
void slow_square(const int& n, Square& r, int) {
  std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 500));
  if (n == 13) throw std::runtime_error("thirteen");
  r.value = n * n;
  r.thread = std::this_thread::get_id();
}

TEST(OrderedPool, ResultsComeBackInSubmissionOrder) {
  for (int workers : {0, 1, 4, 9}) {
    OrderedPool<int, Square> pool(workers, slow_square);
    EXPECT_EQ(pool.workers(), workers);
    std::vector<int> seen;
    int next = 0;
    while (next < 40 || pool.in_flight() > 0) {
      // A window of in-flight tasks, refilled as results are taken.
      while (next < 40 && pool.in_flight() < 6) pool.submit(next++);
      try {
        auto [task, result] = pool.take();
        EXPECT_EQ(result.value, task * task);
        // Without workers the work runs on the caller's thread, inside take().
        EXPECT_EQ(result.thread == std::this_thread::get_id(), workers == 0) << workers;
        seen.push_back(task);
      } catch (const std::runtime_error& e) {
        // Rethrown for task 13 alone, in its turn.
        EXPECT_STREQ(e.what(), "thirteen");
        EXPECT_EQ(seen.size(), 13u);
        seen.push_back(13);
      }
    }
    ASSERT_EQ(seen.size(), 40u) << workers;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[i], i) << workers;
  }
}

// Workers yield to the caller when woken: they are batch threads, the caller is not.
TEST(OrderedPool, WorkersAreBatchThreads) {
  OrderedPool<int, int> pool(3, [](const int&, int& policy, int) { policy = sched_getscheduler(0); });
  for (int k = 0; k < 6; ++k) pool.submit(k);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(pool.take().second, SCHED_BATCH) << k;
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

TEST(OrderedPool, DiscardDropsWorkInFlightAndTheNextTasksRunAsUsual) {
  // Tasks after the first wait at a gate, so when the first result is taken the three
  // workers hold tasks 1..3 and the other 26 are queued. The gate opens only after
  // discard() has emptied the queue (discard waits for the held tasks, so it is opened
  // from another thread a while later); whatever the machine's load, no queued task
  // can have started by then.
  std::atomic<int> runs{0};
  std::atomic<bool> gate_open{false};
  OrderedPool<int, int> pool(3, [&](const int& n, int& r, int worker) {
    EXPECT_GE(worker, 0);
    EXPECT_LT(worker, 3);
    while (n > 0 && n < 100 && !gate_open.load()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ++runs;
    r = -n;
  });
  for (int n = 0; n < 30; ++n) pool.submit(n);
  EXPECT_EQ(pool.take().second, 0);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate_open = true;
  });
  pool.discard();
  opener.join();
  EXPECT_EQ(pool.in_flight(), 0u);
  // Task 0 and at most the three held tasks ran; the queued ones never did.
  const int after_discard = runs.load();
  EXPECT_GE(after_discard, 1);
  EXPECT_LE(after_discard, 4);
  pool.submit(100);
  pool.submit(101);
  EXPECT_EQ(pool.take(), std::make_pair(100, -100));
  EXPECT_EQ(pool.take(), std::make_pair(101, -101));
  EXPECT_EQ(runs.load(), after_discard + 2);  // nothing dropped ran late
}

TEST(OrderedPool, UsableCoresFollowTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(usable_cores(), CPU_COUNT(&set));
  EXPECT_GE(usable_cores(), 1);
}

}  // namespace
}  // namespace zan
