// The command threads: jobs side by side up to the pool's size, and an end that never waits on a stuck job.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/worker_pool.h"

namespace {

using namespace std::chrono_literals;

// A gate that jobs wait at until it opens.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool wait_for(std::chrono::milliseconds d) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, d, [&] { return open; });
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

TEST(WorkerPool, RunsJobsSideBySideUpToItsSize) {
  shell::WorkerPool pool(2);
  // The first job waits for the second: on one thread they would never both end.
  Gate second_ran;
  std::atomic<bool> first_saw_second{false};
  ASSERT_TRUE(pool.post([&] { first_saw_second = second_ran.wait_for(5s); }));
  ASSERT_TRUE(pool.post([&] { second_ran.release(); }));

  std::atomic<int> now{0}, most{0}, done{0};
  for (int i = 0; i < 8; ++i) {
    pool.post([&] {
      const int n = ++now;
      for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {
      }
      std::this_thread::sleep_for(20ms);
      --now;
      ++done;
    });
  }
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (done < 8 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(done.load(), 8);
  EXPECT_TRUE(pool.finish(1s));
  EXPECT_TRUE(first_saw_second);
  EXPECT_LE(most.load(), 2);
}

TEST(WorkerPool, FinishDropsWaitingJobsAndDoesNotWaitForAStuckOne) {
  auto* pool = new shell::WorkerPool(1);
  Gate stuck;
  std::atomic<bool> later_ran{false};
  pool->post([&] { stuck.wait_for(5s); });
  pool->post([&] { later_ran = true; });
  while (pool->running() == 0) std::this_thread::sleep_for(1ms);

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(pool->finish(100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_FALSE(pool->post([] {}));
  EXPECT_EQ(pool->running(), 1u);
  delete pool;  // its destructor does not wait either

  stuck.release();
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(later_ran);
}

}  // namespace
