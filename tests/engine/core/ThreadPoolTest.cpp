/*
 * Checks how many workers a thread pool gets, how jobs report back and how the pool shuts down.
 * Tests pass callables to Submit and read values, exceptions or readiness from the returned
 * futures. Where the order matters, they hold workers with promises or a condition variable
 * instead of sleeping, so the outcome does not rest on lucky timing.
 */
#include <gtest/gtest.h>

#include <future>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"

using namespace engine;
using namespace std::chrono_literals;

TEST(ThreadPool, SizesFollowTheRequestOrTheDefault) {
  EXPECT_GE(ThreadPool::DefaultThreadCount(), 1u);
  unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the number is unknown, and hw - 1 would then wrap
  // around. With 1 it would give 0, but the default is at least one thread.
  if (hw > 1) {
    EXPECT_EQ(ThreadPool::DefaultThreadCount(), hw - 1);
  }
  EXPECT_EQ(ThreadPool(3).ThreadCount(), 3u);
  EXPECT_EQ(ThreadPool(0).ThreadCount(), ThreadPool::DefaultThreadCount());
}

TEST(ThreadPool, JobsRunOnWorkersAndDeliverResultsOrErrors) {
  ThreadPool pool(2);
  const auto caller = std::this_thread::get_id();
  auto where = pool.Submit([&] { return std::make_pair(std::this_thread::get_id(), pool.IsWorkerThread()); });
  auto [id, onWorker] = where.get();
  EXPECT_NE(id, caller);
  EXPECT_TRUE(onWorker);
  EXPECT_FALSE(pool.IsWorkerThread());

  EXPECT_EQ(pool.Submit([] { return 6 * 7; }).get(), 42);
  auto failing = pool.Submit([]() -> int { throw std::runtime_error("bad job"); });
  // The exception is kept in the future and thrown again by get, on the calling thread.
  EXPECT_THROW(failing.get(), std::runtime_error);
  // A move-only job (a future holds the only copy of its state).
  auto owned = std::make_unique<int>(5);
  EXPECT_EQ(pool.Submit([p = std::move(owned)] { return *p + 1; }).get(), 6);
  // The pool keeps working after a job threw.
  std::future<void> done = pool.Submit([] {});
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST(ThreadPool, WorkersRunJobsAtTheSameTime) {
  constexpr int kWorkers = 4;
  ThreadPool pool(kWorkers);
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  std::vector<std::future<bool>> all;
  all.reserve(kWorkers);
  for (int i = 0; i < kWorkers; ++i)
    all.push_back(pool.Submit([&] {
      // Waiting releases the lock, so the next job can enter and count itself. With fewer than
      // four workers the early jobs would wait out the five seconds and return false.
      std::unique_lock lock(m);
      ++arrived;
      cv.notify_all();
      // Only possible when all jobs are in flight together.
      return cv.wait_for(lock, 5s, [&] { return arrived == kWorkers; });
    }));
  for (auto& f : all) EXPECT_TRUE(f.get());
}

TEST(ThreadPool, ManySubmittersAllJobsRunOnce) {
  ThreadPool pool(3);
  std::atomic<long> sum{0};
  std::vector<std::thread> submitters;
  submitters.reserve(4);
  std::mutex futuresMutex;
  std::vector<std::future<void>> futures;
  for (int t = 0; t < 4; ++t)
    submitters.emplace_back([&, t] {
      for (int i = 1; i <= 500; ++i) {
        // i and t are copied because the job may run after the loop has moved on; sum is shared
        // and therefore atomic.
        auto f = pool.Submit([&sum, i, t] { sum += static_cast<long>(i) * (t + 1); });
        std::lock_guard lock(futuresMutex);
        futures.push_back(std::move(f));
      }
    });
  for (auto& s : submitters) s.join();
  // The submitters have been joined, so nothing adds to the vector any more and it can be read
  // without the mutex.
  for (auto& f : futures) f.get();
  // The numbers 1 to 500 add up to 125250, and submitter t adds them multiplied by t + 1.
  EXPECT_EQ(sum.load(), 125250L * (1 + 2 + 3 + 4));
}

TEST(ThreadPool, ShutdownFinishesPendingJobsThenRefusesNewOnes) {
  std::atomic<int> ran{0};
  std::vector<std::future<void>> futures;
  ThreadPool pool(1);
  std::promise<void> started, go;
  std::shared_future<void> released = go.get_future().share();
  futures.push_back(pool.Submit([&, released] {
    started.set_value();
    released.wait();  // the rest pile up behind this one
    ++ran;
  }));
  // Once the first job has started it is no longer pending, so the count below is exactly the 100
  // jobs queued behind it.
  started.get_future().wait();
  for (int i = 0; i < 100; ++i) futures.push_back(pool.Submit([&] { ++ran; }));
  EXPECT_EQ(pool.PendingCount(), 100u);
  // The release must come before Shutdown, which finishes the queued jobs and would otherwise wait
  // for a worker that is still blocked.
  go.set_value();
  pool.Shutdown();
  EXPECT_EQ(ran.load(), 101);
  EXPECT_EQ(pool.PendingCount(), 0u);
  EXPECT_FALSE(pool.IsRunning());
  for (auto& f : futures) EXPECT_EQ(f.wait_for(0s), std::future_status::ready);

  LogCapture log;
  auto refused = pool.Submit([&] {
    ++ran;
    return 1;
  });
  EXPECT_TRUE(
      log.Contains("thread pool: Submit after Shutdown; the job is not run and its future reports a broken promise"));
  try {
    refused.get();
    ADD_FAILURE() << "a refused job must not deliver a value";
  } catch (const std::future_error& e) {
    EXPECT_EQ(e.code(), std::future_errc::broken_promise);
  }
  EXPECT_EQ(ran.load(), 101);
  pool.Shutdown();  // twice is harmless
}

TEST(ThreadPool, ShutdownFromAWorkerIsRefused) {
  LogCapture log;
  ThreadPool pool(1);
  // get waits for the job to return, so the refusal has been logged before it is checked.
  pool.Submit([&] { pool.Shutdown(); }).get();
  EXPECT_TRUE(log.Contains(
      "thread pool: Shutdown called from one of its own workers; ignored (call it from the owning thread)"));
  EXPECT_TRUE(pool.IsRunning());
  EXPECT_EQ(pool.Submit([] { return 1; }).get(), 1);
}
