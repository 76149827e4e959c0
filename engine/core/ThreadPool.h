#pragma once
// ThreadPool: a fixed set of worker threads that run submitted jobs in the
// order they were submitted (first in, first out; with several workers, jobs
// may of course finish in another order).
//
// Threads:
//  - Submit may be called from any thread, workers included.
//  - A job runs on one of the pool's workers, never on the submitting
//    thread. It must not touch main-thread state (scene, renderer, audio)
//    unless it hands its result back, for example through the future.
//  - The future is completed on the worker; whoever holds it may wait on it.
//    A job that waits for another job's future can deadlock a pool whose
//    workers are all waiting: don't.
//  - Shutdown and the destructor must be called from a thread that is not a
//    worker of this pool (a worker asking is refused with an error line).
//
// Shutdown finishes every job already submitted, then joins the workers: no
// job is dropped, so every future obtained from Submit becomes ready. Submit
// after Shutdown is refused (warning line) and its future reports
// std::future_errc::broken_promise.
// An exception thrown by a job is stored in its future and rethrown by get().
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  // False in a build without threads (the browser's, unless built with
  // pthreads): there a pool has no workers and Submit runs the job at once,
  // on the calling thread, its future ready when Submit returns.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kHasThreads = false;
#else
  static constexpr bool kHasThreads = true;
#endif

  // hardware_concurrency() - 1, at least 1: leaves one core for the main
  // thread.
  static unsigned DefaultThreadCount();

  // Starts `threadCount` workers at once; 0 means DefaultThreadCount().
  explicit ThreadPool(unsigned threadCount = 0);
  // Shutdown().
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues `job` (any callable without arguments) and returns the future of
  // its result.
  template <typename F>
  auto Submit(F&& job) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
    std::future<R> result = task->get_future();
    Enqueue([task] { (*task)(); });
    return result;
  }

  // Finishes the queued jobs and joins the workers. Safe to call twice.
  void Shutdown();

  unsigned ThreadCount() const { return static_cast<unsigned>(workers_.size()); }
  bool IsRunning() const;
  // Jobs queued and not yet started.
  std::size_t PendingCount() const;
  // True when called from one of this pool's workers.
  bool IsWorkerThread() const;

 private:
  // A refused job is destroyed unrun, which breaks its promise.
  void Enqueue(std::function<void()> job);
  void WorkerLoop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace engine
