/*
 * Runs coroutines across frames by keeping one TaskEntry per started task. An awaiter suspends by
 * writing the kind of wait and the innermost coroutine into the entry; the scheduler's frame
 * passes then test the entries and resume those whose wait is over. Nested tasks share the
 * outermost task's entry, and control moves between them without returning to the scheduler.
 * Stopping only marks an entry finished, and Reap destroys the frames once no task is being
 * resumed.
 */
#include "engine/core/Task.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Task::~Task() {
  if (h_) h_.destroy();
}

std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept {
  // Handing down the entry lets a wait inside the nested task be recorded for the whole chain;
  // returning h_ starts the nested task at once.
  h_.promise().entry = awaiting.promise().entry;
  h_.promise().continuation = awaiting;
  return h_;
}

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    // The awaiting task becomes the innermost again and continues straight away, in the same
    // frame.
    if (p.entry) p.entry->current = p.continuation;
    return p.continuation;
  }
  if (p.entry) p.entry->finished = true;
  return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("frame task: stopped by an exception: ") + e.what());
  } catch (...) {
    Log::Error("frame task: stopped by an unknown exception");
  }
  if (entry) entry->finished = true;
}

namespace {
void Suspend(std::coroutine_handle<Task::promise_type> h, WaitKind kind) {
  TaskEntry* e = h.promise().entry;
  if (!e) return;
  e->current = h;
  e->wait = kind;
  e->resumedFrame = Time::frameCount();
}
}  // namespace

void WaitForSeconds::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
  Suspend(h, WaitKind::Seconds);
  if (auto* e = h.promise().entry) e->resumeAt = Time::timeAsDouble() + seconds;
}
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
  Suspend(h, WaitKind::SecondsRealtime);
  if (auto* e = h.promise().entry) e->resumeAt = Time::unscaledTimeAsDouble() + seconds;
}
void NextFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept { Suspend(h, WaitKind::Frame); }
void EndOfFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
  Suspend(h, WaitKind::EndOfFrame);
}
void WaitUntil::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
  Suspend(h, WaitKind::Until);
  // await_ready has already called the predicate once and got false; from here on the scheduler
  // polls it in later frames.
  if (auto* e = h.promise().entry) e->until = std::move(predicate);
}

TaskScheduler::~TaskScheduler() {
  StopAll();
  Reap();
}

TaskHandle TaskScheduler::Start(Task task, const TaskOwner& owner) { return StartOwned(std::move(task), &owner); }

TaskHandle TaskScheduler::StartOwned(Task task, const TaskOwner* owner) {
  if (!task.valid()) return {};
  auto e = std::make_unique<TaskEntry>();
  e->root = task.Release();
  e->current = e->root;
  e->id = nextId_++;
  if (owner) {
    e->hasOwner = true;
    e->owner = *owner;
  }
  e->root.promise().entry = e.get();
  TaskEntry* raw = e.get();
  uint64_t id = e->id;
  entries_.push_back(std::move(e));
  // Start may be called from inside a resumed task, so the flag is restored, not cleared;
  // otherwise Reap could destroy the caller's frame while it runs.
  bool was = resuming_;
  resuming_ = true;
  raw->current.resume();
  resuming_ = was;
  if (!resuming_) Reap();
  return IsRunning(id) ? TaskHandle(id) : TaskHandle();
}

bool TaskScheduler::OwnerGone(const TaskEntry& e) const {
  if (!e.hasOwner) return false;
  const TaskOwner& o = e.owner;
  const bool componentGone = !o.componentLife || !o.componentLife->alive;
  const bool objectGone = !o.objectLife || !o.objectLife->alive;
  // The callback comes last, so the object pointer is passed on only while both life blocks report
  // alive. A missing life block or callback counts as gone.
  return componentGone || objectGone || !o.activeInHierarchy || !o.activeInHierarchy(o.object);
}

void TaskScheduler::Resume(TaskEntry& e) {
  e.wait = WaitKind::None;
  e.current.resume();
}

template <class Ready>
void TaskScheduler::ResumeWhere(Ready ready) {
  resuming_ = true;
  // By index: a resumed task may start others, which wait for a later pass.
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The entry lives on the heap and Reap waits for resuming_ to clear, so this reference holds
    // even when entries_ grows during the resume.
    TaskEntry& e = *entries_[i];
    if (e.finished) continue;
    if (OwnerGone(e)) {
      e.finished = true;
      continue;
    }
    if (ready(e)) Resume(e);
  }
  resuming_ = false;
  Reap();
}

void TaskScheduler::ResumeFrame(int frame, double time, double realtime) {
  ResumeWhere([&](TaskEntry& e) {
    // A wait begun in this frame, even one of 0 seconds, lasts at least until the next frame.
    if (e.resumedFrame >= frame) return false;
    switch (e.wait) {
      case WaitKind::Frame: return true;
      // The slack covers rounding in summed frame times: for a resumeAt of 2.5, a time of
      // 2.4999999995 is enough.
      case WaitKind::Seconds: return time + 1e-9 >= e.resumeAt;
      case WaitKind::SecondsRealtime: return realtime + 1e-9 >= e.resumeAt;
      case WaitKind::Until: return !e.until || e.until();
      default: return false;
    }
  });
}

void TaskScheduler::ResumeEndOfFrame(int frame) {
  // Unlike ResumeFrame, this accepts the current frame, so a wait begun in Update ends in the same
  // frame.
  ResumeWhere([&](TaskEntry& e) { return e.wait == WaitKind::EndOfFrame && e.resumedFrame <= frame; });
}

void TaskScheduler::Reap() {
  if (resuming_) return;
  // Destroying a frame may start or stop other tasks from destructors; take
  // the finished ones out first.
  std::vector<std::unique_ptr<TaskEntry>> dead;
  // Moving out leaves null pointers, which the erase below removes before a destructor can call
  // back into the scheduler.
  for (auto& e : entries_)
    if (e->finished) dead.push_back(std::move(e));
  entries_.erase(std::remove(entries_.begin(), entries_.end(), nullptr), entries_.end());
  for (auto& e : dead) {
    if (e->root) e->root.destroy();
  }
}

void TaskScheduler::Stop(const TaskHandle& h) {
  // Ids start at 1, so an empty handle matches nothing. A task that stops itself runs on to its
  // next suspension before its frame is destroyed.
  for (auto& e : entries_)
    if (e->id == h.id()) e->finished = true;
  Reap();
}

void TaskScheduler::StopAllOf(const Component* owner) {
  for (auto& e : entries_)
    if (e->hasOwner && e->owner.component == owner) e->finished = true;
  Reap();
}

void TaskScheduler::StopAllOfObject(const GameObject* go) {
  for (auto& e : entries_)
    if (e->hasOwner && e->owner.object == go) e->finished = true;
  Reap();
}

void TaskScheduler::StopAll() {
  for (auto& e : entries_) e->finished = true;
  Reap();
}

bool TaskScheduler::IsRunning(uint64_t id) const {
  for (auto& e : entries_)
    if (e->id == id) return !e->finished;
  return false;
}

size_t TaskScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->finished; }));
}

}  // namespace engine
