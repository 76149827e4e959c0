#pragma once
// Frame tasks: C++20 coroutines that suspend and resume in later frames.
//
//   Task Blink(Component* self) {
//     co_await WaitForSeconds(0.4f);    // game (scaled) time
//     co_await NextFrame();             // one frame
//     co_await EndOfFrame();            // after rendering of this frame
//     co_await WaitForSecondsRealtime(1);
//     co_await WaitUntil([] { return done; });
//     co_await OtherTask();             // runs a nested task to its end
//   }
//   StartCoroutine(Blink(this));
//
// A task runs on the main thread only. Started through a component it runs at
// once up to its first suspension, and stops for good (its frame is destroyed,
// locals included) when the component's object is deactivated or destroyed;
// disabling the component does not stop it. Resumption happens in step 5 of
// the frame (Tasks, see Component.h), end-of-frame waits in step 10.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The web build's standard library keeps the coroutine types under
// std::experimental; the compiler accepts them under the standard names.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class Component;
class GameObject;
struct TaskEntry;

class Task {
 public:
  struct promise_type {
    TaskEntry* entry = nullptr;            // the scheduler record of the outermost task
    std::coroutine_handle<> continuation;  // the task awaiting this one
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Task& operator=(Task&& o) noexcept;
  Task(const Task&) = delete;
  ~Task();

  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a task runs it nested inside the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept;
  void await_resume() noexcept {}

 private:
  friend class TaskScheduler;  // takes the coroutine over when it starts the task
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }
  Handle h_;
};

enum class WaitKind { None, Frame, EndOfFrame, Seconds, SecondsRealtime, Until };

// Who a task belongs to (Component::StartCoroutine fills it in): the task
// stops once the component or its object is destroyed, or the object is not
// active in the hierarchy. Kept as identities and life blocks, so the
// scheduler needs nothing of the scene module.
struct TaskOwner {
  const Component* component = nullptr;
  const GameObject* object = nullptr;
  std::shared_ptr<ObjectLife> componentLife, objectLife;
  bool (*activeInHierarchy)(const GameObject* object) = nullptr;
};

struct TaskEntry {
  Task::Handle root;                // outermost coroutine (owns the chain)
  std::coroutine_handle<> current;  // innermost suspended coroutine
  TaskOwner owner;
  bool hasOwner = false;
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;
  std::function<bool()> until;
  uint64_t id = 0;
  bool finished = false;
  int resumedFrame = -1;
};

// Identifies a started task; empty when the task ended at once.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  bool IsRunning() const;

 private:
  uint64_t id_ = 0;
};

struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
  void await_resume() noexcept {}
};
struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
  void await_resume() noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
  void await_resume() noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
  void await_resume() noexcept {}
};
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate(); }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
  void await_resume() noexcept {}
};

// Runs the frame tasks. One per Runtime.
class TaskScheduler {
 public:
  ~TaskScheduler();
  // Starts `task` now; it runs until its first suspension, and stops as
  // `owner` says (see TaskOwner). Without an owner (nullptr) it stops only
  // when it ends or StopAll is called.
  TaskHandle Start(Task task, const TaskOwner& owner);
  TaskHandle Start(Task task, std::nullptr_t) { return StartOwned(std::move(task), nullptr); }
  void Stop(const TaskHandle& h);
  void StopAllOf(const Component* owner);
  void StopAllOfObject(const GameObject* go);
  void StopAll();
  bool IsRunning(uint64_t id) const;
  size_t RunningCount() const;

  // Frame steps: resume tasks whose wait is over (`time` scaled game time,
  // `realtime` unscaled).
  void ResumeFrame(int frame, double time, double realtime);
  void ResumeEndOfFrame(int frame);

 private:
  TaskHandle StartOwned(Task task, const TaskOwner* owner);
  void Resume(TaskEntry& e);
  template <class Ready>
  void ResumeWhere(Ready ready);
  void Reap();
  bool OwnerGone(const TaskEntry& e) const;
  std::vector<std::unique_ptr<TaskEntry>> entries_;
  uint64_t nextId_ = 1;
  bool resuming_ = false;
};

}  // namespace engine
