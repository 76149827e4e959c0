#pragma once
// Runtime: owns the engine's services for one run and drives the frame loop.
//
// One Runtime is current at a time (the app makes one; each test makes its
// own). The static facades (Time, SceneManager through Runtime::Current(),
// Tweens, Input, ...) talk to the current one. Step() runs one frame: the
// phases of FramePhase, in their order (Component.h says what components see
// of it).
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

class SceneManager;
class SceneDriver;  // engine/core/internal/SceneDriver.h

// The phases of one frame, in the order Runtime::Step runs them. Each phase
// does its own work (if any), then runs the frame hooks added for it, in the
// order they were added.
enum class FramePhase {
  Input,       // no work of its own: the input system samples, scripted input is fed
  Physics,     // no work of its own: rigid bodies step
  Start,       // Start of every component waiting for it
  Update,      // Update of every enabled, active component
  Tasks,       // frame tasks waiting for a frame or for time resume
  Tweens,      // no work of its own: tweens and delayed calls advance
  Audio,       // no work of its own: the audio system updates its voices
  LateUpdate,  // LateUpdate
  Render,      // no work of its own: the renderer draws
  EndOfFrame,  // tasks waiting for the end of the frame resume
  Destroys,    // deferred destructions run
  SceneLoad,   // a requested scene load takes effect
};
inline constexpr int kFramePhaseCount = static_cast<int>(FramePhase::SceneLoad) + 1;

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The current runtime; nullptr when none exists.
  static Runtime* Current();

  Clock& clock() { return clock_; }
  SceneManager& scenes() { return *scenes_; }

  TaskScheduler& tasks() { return tasks_; }
  // Makes each runtime's scene manager, returning it as both its types; the
  // scene module installs its own (RuntimeInternal::SetSceneFactory).
  using SceneFactory = SceneManager* (*)(std::unique_ptr<SceneDriver>& driver);

  // One frame of `dt` seconds. `realDt` is the wall time of the frame when
  // running in real time (ignored under the fixed-step clock).
  void Step(float dt, double realDt = 0);
  // Steps at `fps` until `seconds` of game time have passed.
  void RunFor(float seconds, float fps = 60);

  // Frame hooks: `fn` runs at `phase` of every frame, after the hooks added
  // before it. A hook added while hooks run starts at that phase's next run;
  // a hook removed while hooks run is not called again, not even later in
  // the same phase.
  using HookId = int;
  HookId AddFrameHook(FramePhase phase, std::function<void()> fn);
  void RemoveFrameHook(HookId id);

  // Engine services, one per type, destroyed with the runtime after the scenes.
  // Lookups are a vector index (services are asked for per ray and per
  // vertex on hot paths).
  template <class T>
  T* Service() const {
    size_t slot = ServiceSlot<T>();
    return slot < slots_.size() ? static_cast<T*>(slots_[slot]) : nullptr;
  }
  template <class T>
  T* SetService(std::unique_ptr<T> s) {
    T* raw = s.get();
    services_.erase(typeid(T));
    services_.emplace(typeid(T),
                      std::unique_ptr<void, void (*)(void*)>(s.release(), [](void* p) { delete static_cast<T*>(p); }));
    serviceOrder_.push_back(typeid(T));
    size_t slot = ServiceSlot<T>();
    if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
    slots_[slot] = raw;
    return raw;
  }

  // Service<T>(), made (default-constructed) on first use.
  template <class T>
  T& ServiceOrAdd() {
    if (T* s = Service<T>()) return *s;
    return *SetService(std::make_unique<T>());
  }
  // Points Service<T>() at `service` without owning it (nullptr: none). For
  // services whose owner installs and removes them, the SetCurrent of the
  // static facades (Preferences, AudioSystem, Haptics, Application); such an
  // owner removes itself before it goes.
  template <class T>
  void SetServicePointer(T* service) {
    size_t slot = ServiceSlot<T>();
    if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
    slots_[slot] = service;
  }
  // SetServicePointer on the current runtime. Without a runtime nothing is
  // installed and a warning "<module>: SetCurrent: no runtime to install
  // into; nothing installed." says so (for a non-null `service`).
  template <class T>
  static void SetCurrentService(T* service, const char* module) {
    if (Runtime* rt = Current()) rt->SetServicePointer(service);
    else if (service) WarnNoRuntime(module);
  }
  // Service<T>() of the current runtime; nullptr without one.
  template <class T>
  static T* CurrentService() {
    Runtime* rt = Current();
    return rt ? rt->Service<T>() : nullptr;
  }

  // Folder of the assets (scenes, resources, shaders, ...).
  const std::string& assetsRoot() const { return assetsRoot_; }
  void SetAssetsRoot(std::string root) { assetsRoot_ = std::move(root); }

 private:
  friend struct RuntimeInternal;  // engine/core/internal/RuntimeInternal.h
  static bool SetSceneFactory(SceneFactory factory);
  static void WarnNoRuntime(const char* module);
  void RunPhase(FramePhase phase);
  void RunHooks(FramePhase phase);
  Clock clock_;
  std::unique_ptr<SceneDriver> sceneDriver_;  // owns the scene manager
  SceneManager* scenes_ = nullptr;
  TaskScheduler tasks_;
  struct Hook {
    HookId id;
    std::function<void()> fn;
    bool removed = false;
  };
  std::vector<Hook> hooks_[kFramePhaseCount];
  // Hooks added while hooks run, with their phase: they join their lists when
  // the run is over, so no list grows under a running hook.
  std::vector<std::pair<FramePhase, Hook>> addedWhileRunning_;
  int runningHooks_ = 0;
  bool removedWhileRunning_ = false;
  HookId nextHook_ = 1;
  std::unordered_map<std::type_index, std::unique_ptr<void, void (*)(void*)>> services_;
  std::vector<std::type_index> serviceOrder_;
  std::vector<void*> slots_;  // by ServiceSlot<T>(); mirrors services_
  static size_t NextServiceSlot();
  template <class T>
  static size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
  }
  std::string assetsRoot_;
  bool inFrame_ = false;
  Runtime* previous_ = nullptr;
};

}  // namespace engine
