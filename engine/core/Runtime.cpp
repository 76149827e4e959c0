/*
 * Runs an engine session frame by frame and keeps track of which runtime is current. Step advances
 * the clock, then walks the phases in enum order; a phase first drives the scene driver or the
 * task scheduler if it has such work, then calls its hooks. Hook lists keep their length while
 * hooks run, and additions and removals are settled when the outermost run ends. Construction
 * makes a runtime current; destruction takes down scenes, tasks and services in that order.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/internal/SceneDriver.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
Runtime::SceneFactory g_sceneFactory = nullptr;
}  // namespace

bool Runtime::SetSceneFactory(SceneFactory factory) {
  g_sceneFactory = factory;
  return true;
}

Runtime* Runtime::Current() { return g_current; }

void Runtime::WarnNoRuntime(const char* module) {
  Log::Warning(std::string(module) + ": SetCurrent: no runtime to install into; nothing installed.");
}

// Called once per service type, so a slot number means the same type in every runtime of the
// process. The atomic counter keeps numbers distinct when first uses come from different threads.
size_t Runtime::NextServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

Runtime::Runtime() : previous_(g_current) {
  g_current = this;
  if (g_sceneFactory) scenes_ = g_sceneFactory(sceneDriver_);
#ifdef QUINDLE_SOURCE_DIR
  assetsRoot_ = std::string(QUINDLE_SOURCE_DIR) + "/assets";
#endif
}

Runtime::~Runtime() {
  // Teardown runs with this runtime current, so OnDestroy and service destructors reach it through
  // the statics. If another one was current, that one is put back at the end.
  Runtime* saved = g_current;
  g_current = this;
  // Scenes first (their OnDestroy may still use services), then tasks, then
  // services in reverse order of installation.
  if (sceneDriver_) sceneDriver_->DestroyAllScenes();
  tasks_.StopAll();
  sceneDriver_.reset();
  scenes_ = nullptr;
  // Slots first: a service's destructor may ask for another, which must read
  // as gone once it has been destroyed.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) {
    // SetService lists a type again when it replaces a service, so a type can appear twice; the
    // second visit finds nothing and moves on.
    auto found = services_.find(*it);
    if (found == services_.end()) continue;
    for (void*& p : slots_)
      if (p == found->second.get()) p = nullptr;
    services_.erase(found);
  }
  g_current = saved == this ? previous_ : saved;
}

Runtime::HookId Runtime::AddFrameHook(FramePhase phase, std::function<void()> fn) {
  HookId id = nextHook_++;
  Hook hook{id, std::move(fn)};
  if (runningHooks_ > 0) addedWhileRunning_.emplace_back(phase, std::move(hook));
  else hooks_[static_cast<int>(phase)].push_back(std::move(hook));
  return id;
}

void Runtime::RemoveFrameHook(HookId id) {
  auto pending = std::find_if(addedWhileRunning_.begin(), addedWhileRunning_.end(),
                              [id](const auto& entry) { return entry.second.id == id; });
  if (pending != addedWhileRunning_.end()) {
    addedWhileRunning_.erase(pending);
    return;
  }
  for (auto& list : hooks_) {
    auto it = std::find_if(list.begin(), list.end(), [id](const Hook& h) { return h.id == id; });
    if (it == list.end()) continue;
    // A running hook's function must stay where it is until it returns.
    if (runningHooks_ > 0) {
      it->removed = true;
      removedWhileRunning_ = true;
    } else {
      list.erase(it);
    }
    return;
  }
}

void Runtime::RunHooks(FramePhase phase) {
  std::vector<Hook>& list = hooks_[static_cast<int>(phase)];
  ++runningHooks_;
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i].removed) list[i].fn();
  // A hook may call Step and so nest runs. Only the outermost run may edit the lists, as the outer
  // loops are still walking them.
  if (--runningHooks_ > 0) return;
  if (removedWhileRunning_) {
    for (auto& l : hooks_) std::erase_if(l, [](const Hook& h) { return h.removed; });
    removedWhileRunning_ = false;
  }
  // Pending hooks join before the next phase starts: one added during Update for Render still runs
  // this frame, one added for Update waits for the next.
  for (auto& [p, hook] : addedWhileRunning_) hooks_[static_cast<int>(p)].push_back(std::move(hook));
  addedWhileRunning_.clear();
}

void Runtime::RunPhase(FramePhase phase) {
  switch (phase) {
    case FramePhase::Start:
      if (sceneDriver_) sceneDriver_->RunStarts();
      break;
    case FramePhase::Update:
      if (sceneDriver_) sceneDriver_->RunUpdates();
      break;
    case FramePhase::Tasks: tasks_.ResumeFrame(clock_.frameCount, clock_.time, clock_.unscaledTime); break;
    case FramePhase::LateUpdate:
      if (sceneDriver_) sceneDriver_->RunLateUpdates();
      break;
    case FramePhase::EndOfFrame: tasks_.ResumeEndOfFrame(clock_.frameCount); break;
    case FramePhase::Destroys:
      if (sceneDriver_) sceneDriver_->RunDestroys();
      break;
    case FramePhase::SceneLoad:
      if (sceneDriver_) sceneDriver_->ApplySceneLoad();
      break;
    case FramePhase::Input:
    case FramePhase::Physics:
    case FramePhase::Tweens:
    case FramePhase::Audio:
    case FramePhase::Render: break;
  }
  RunHooks(phase);
}

void Runtime::Step(float dt, double realDt) {
  inFrame_ = true;
  clock_.Advance(dt, realDt);
  for (int p = 0; p < kFramePhaseCount; ++p) RunPhase(static_cast<FramePhase>(p));
  inFrame_ = false;
}

void Runtime::RunFor(float seconds, float fps) {
  float dt = 1.0f / fps;
  // Rounds to whole frames: at 60 fps, 0.1 s gives 6 steps, 0.01 s gives 0.6 and so 1, and 0.005 s
  // gives 0.3 and so none.
  const long frames = std::lround(seconds * fps);
  for (long i = 0; i < frames; ++i) Step(dt);
}

}  // namespace engine
