/*
 * Runs the game frame by frame and tears its parts down in a fixed order. Step advances the clock
 * first, then interleaves frame hooks, scene callbacks and tasks. Constructing a Runtime makes it
 * current and remembers the one before, so nested runtimes must be destroyed in reverse order of
 * creation.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
Runtime::SceneFactory g_sceneFactory = nullptr;
}  // namespace

// The constructor reads the factory, so a change affects only runtimes created afterwards.
bool Runtime::SetSceneFactoryInternal(SceneFactory factory) {
  g_sceneFactory = factory;
  return true;
}

Runtime* Runtime::Current() { return g_current; }

void Runtime::WarnNoRuntimeInternal(const char* module) {
  Log::Warning(std::string(module) + ": SetCurrent: no runtime to install into; nothing installed.");
}

// The counter is shared by the whole process and never hands a number back, so a slot means the
// same service in every runtime.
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
  Runtime* saved = g_current;
  // Callbacks and service destructors that ask for Current() must reach this runtime, even when
  // another one is current.
  g_current = this;
  // Scenes first (their OnDestroy may still use services), then tasks, then
  // services in reverse order of installation.
  if (sceneDriver_) sceneDriver_->DestroyAllScenesInternal();
  tasks_.StopAll();
  sceneDriver_.reset();
  scenes_ = nullptr;
  // Slots first: a service's destructor may ask for another, which must read
  // as gone once it has been destroyed.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) {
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
  hooks_.push_back({id, phase, std::move(fn)});
  return id;
}

void Runtime::RemoveFrameHook(HookId id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }), hooks_.end());
}

void Runtime::RunHooks(FramePhase phase) {
  // Copy: a hook may add or remove hooks.
  std::vector<Hook> copy = hooks_;
  // A hook added during this pass waits for the next one, while a hook removed during it still
  // runs if its turn comes.
  for (auto& h : copy)
    if (h.phase == phase) h.fn();
}

void Runtime::Step(float dt, double realDt) {
  inFrame_ = true;
  clock_.Advance(dt, realDt);
  RunHooks(FramePhase::Input);
  if (sceneDriver_) {
    sceneDriver_->RunStartsInternal();
    sceneDriver_->RunUpdatesInternal();
  }
  tasks_.ResumeFrame(clock_.frameCount, clock_.time, clock_.unscaledTime);
  RunHooks(FramePhase::AfterTasks);
  if (sceneDriver_) sceneDriver_->RunLateUpdatesInternal();
  RunHooks(FramePhase::Render);
  tasks_.ResumeEndOfFrame(clock_.frameCount);
  RunHooks(FramePhase::EndOfFrame);
  if (sceneDriver_) sceneDriver_->EndFrameInternal();
  inFrame_ = false;
}

void Runtime::RunFor(float seconds, float fps) {
  float dt = 1.0f / fps;
  // Adding 0.5 rounds to the nearest frame: 0.99 s at 10 fps gives 10 frames, where truncation
  // alone would give 9.
  int frames = static_cast<int>(seconds * fps + 0.5f);
  for (int i = 0; i < frames; ++i) Step(dt);
}

}  // namespace engine
