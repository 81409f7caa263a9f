// The ordered pool: results come back in submission order whatever the workers'
// timing, failures are rethrown at their own task, and discarded work never shows.
#include <gtest/gtest.h>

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

TEST(OrderedPool, DiscardDropsWorkInFlightAndTheNextTasksRunAsUsual) {
  std::atomic<int> runs{0};
  OrderedPool<int, int> pool(3, [&](const int& n, int& r, int worker) {
    EXPECT_GE(worker, 0);
    EXPECT_LT(worker, 3);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++runs;
    r = -n;
  });
  for (int n = 0; n < 30; ++n) pool.submit(n);
  EXPECT_EQ(pool.take().second, 0);
  pool.discard();
  EXPECT_EQ(pool.in_flight(), 0u);
  // Tasks not yet started were never run.
  const int after_discard = runs.load();
  EXPECT_LT(after_discard, 30);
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
