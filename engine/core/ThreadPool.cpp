/*
 * Runs submitted jobs on a fixed set of worker threads, which take them in the order they were
 * queued. Enqueue and the workers share the queue and a stop flag under one mutex, and a condition
 * variable wakes a worker for a new job. Shutdown refuses further jobs, lets the workers empty the
 * queue and joins them. Without thread support a job runs inside Enqueue instead.
 */
#include "engine/core/ThreadPool.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

unsigned ThreadPool::DefaultThreadCount() {
  unsigned hardware = std::thread::hardware_concurrency();  // 0 when unknown
  // 8 hardware threads give 7 workers; 1 or an unknown number gives 1.
  return hardware > 1 ? hardware - 1 : 1;
}

ThreadPool::ThreadPool(unsigned threadCount) {
  if constexpr (!kHasThreads) return;  // jobs run inside Submit
  unsigned count = threadCount == 0 ? DefaultThreadCount() : threadCount;
  workers_.reserve(count);
  for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

void ThreadPool::Enqueue(std::function<void()> job) {
  if constexpr (!kHasThreads) {
    if (IsRunning()) {
      job();
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  Log::Warning("thread pool: Submit after Shutdown; the job is not run and its future reports a broken promise");
}

void ThreadPool::Shutdown() {
  if (IsWorkerThread()) {
    Log::Error("thread pool: Shutdown called from one of its own workers; ignored (call it from the owning thread)");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex: otherwise a worker that has just found nothing to do could miss the
    // wake-up, and its join would never return.
    stopping_ = true;
  }
  wake_.notify_all();
  // The joinable test lets a second call, such as the destructor's after an explicit Shutdown,
  // pass over threads already joined.
  for (std::thread& w : workers_)
    if (w.joinable()) w.join();
}

bool ThreadPool::IsRunning() const {
  std::lock_guard lock(mutex_);
  return !stopping_;
}

std::size_t ThreadPool::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool ThreadPool::IsWorkerThread() const {
  auto self = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(), [&](const std::thread& w) { return w.get_id() == self; });
}

void ThreadPool::WorkerLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping still drains the queue: pending jobs are finished, not dropped.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // The lock is released by now, so jobs run in parallel and can submit more.
    job();  // packaged_task keeps a job's exception inside its future
  }
}

}  // namespace engine
