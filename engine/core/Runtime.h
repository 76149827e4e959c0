#pragma once
// Runtime: owns the engine's services for one run and drives the frame loop.
//
// One Runtime is current at a time (the app makes one; each test makes its
// own). The static facades (Time, SceneManager through Runtime::Current(),
// Tweens, Input, ...) talk to the current one. Step() runs one frame in the
// order written in Component.h.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

class SceneManager;

// The scenes' part of a frame, as the runtime drives it; the scene module's
// SceneManager is the one implementation (engine/scene/SceneManager.h). An
// interface here, so that the core knows nothing of scenes.
class SceneDriver {
 public:
  virtual ~SceneDriver() = default;
  virtual void RunStartsInternal() = 0;      // step 2 of Component.h
  virtual void RunUpdatesInternal() = 0;     // step 3
  virtual void RunLateUpdatesInternal() = 0; // step 6
  virtual void EndFrameInternal() = 0;       // step 8, after end-of-frame tasks: destruction, a requested load
  virtual void DestroyAllScenesInternal() = 0;
};

enum class FramePhase {
  Input,       // before Start/Update: sample input
  AfterTasks,  // after frame tasks resumed: tweens and delayed calls
  Render,      // after LateUpdate
  EndOfFrame,  // after end-of-frame tasks, before destruction and loads
};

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

  // Set once by the scene module (from a static initialiser): makes each
  // runtime's scene manager, returning it as both its types.
  using SceneFactory = SceneManager* (*)(std::unique_ptr<SceneDriver>& driver);
  static bool SetSceneFactoryInternal(SceneFactory factory);
  TaskScheduler& tasks() { return tasks_; }

  // One frame of `dt` seconds. `realDt` is the wall time of the frame when
  // running in real time (ignored under the fixed-step clock).
  void Step(float dt, double realDt = 0);
  // Steps at `fps` until `seconds` of game time have passed.
  void RunFor(float seconds, float fps = 60);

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
    services_.emplace(typeid(T), std::unique_ptr<void, void (*)(void*)>(s.release(), [](void* p) { delete static_cast<T*>(p); }));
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
    else if (service) WarnNoRuntimeInternal(module);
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

  bool inFrameInternal() const { return inFrame_; }

 private:
  static void WarnNoRuntimeInternal(const char* module);
  void RunHooks(FramePhase phase);
  Clock clock_;
  std::unique_ptr<SceneDriver> sceneDriver_;  // owns the scene manager
  SceneManager* scenes_ = nullptr;
  TaskScheduler tasks_;
  struct Hook {
    HookId id;
    FramePhase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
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
