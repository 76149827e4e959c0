#pragma once
// Component: the base of every behaviour on a scene object.
//
// Lifecycle, the one place it is written down. Calls a component receives:
//   Awake      once, when the component exists on an object that is active in
//              the hierarchy (at creation, after a scene has finished loading,
//              or when its object first becomes active).
//   OnEnable   after Awake, and each time it becomes enabled and active again.
//   Start      once, before its first Update, at the start of the first frame
//              phase after it was enabled.
//   Update     every frame while enabled and active.
//   LateUpdate every frame after all Updates, frame tasks and tweens.
//   OnWillRenderObject   before a camera draws the object's renderer.
//   OnPreRender / OnRenderImage / OnPostRender   around rendering (cameras).
//   OnDisable  when disabled, its object deactivated, or before OnDestroy.
//   OnDestroy  once, when destroyed, if Awake ran.
// A component under an inactive object receives no calls.
//
// Orders across a hierarchy (they differ on purpose: a parent is set up
// before its children and outlives them):
//   activation    (SetActive(true), or a parent becoming active): parents
//                 before children; on each object its components in the
//                 order they were added (Awake if it has not run, then
//                 OnEnable).
//   deactivation  (SetActive(false)): the same walk, parents before children,
//                 components in the order added (OnDisable). Frame tasks of
//                 each object stop as it is reached.
//   destruction   (Destroy at step 11 below, DestroyImmediate at once, a scene
//                 unload): children before parents, the last child first;
//                 on each object its components last added first, each
//                 getting OnDisable (when enabled and active) then OnDestroy
//                 (when Awake ran). An object's handles turn empty once its
//                 own components are done.
//
// Order within one frame (Runtime::Step runs FramePhase of Runtime.h, in
// this order; hooks of one phase run in the order they were added):
//   1. Input       time advances; input is sampled, scripted input fed
//   2. Physics     rigid bodies step
//   3. Start       for every component waiting for it (in creation order)
//   4. Update      for every enabled, active component (in creation order)
//   5. Tasks       frame tasks waiting for a frame or for time resume
//   6. Tweens      tweens and delayed calls advance
//   7. Audio       the audio system updates its voices
//   8. LateUpdate
//   9. Render      rendering (when a renderer is attached)
//  10. EndOfFrame  tasks waiting for the end of the frame resume
//  11. Destroys    deferred destructions run
//  12. SceneLoad   a requested scene load takes effect
// A component created during a frame gets Start and Update from the next
// frame on. Destroy() is deferred to step 11; DestroyImmediate() runs the
// OnDisable/OnDestroy calls at once and frees the memory at step 11, so an
// object never disappears under code that is still running on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Field.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Task;
class TaskHandle;
class RenderTexture;
class Camera;
class OperationVisitor;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  // The editor-set enable flag of behaviours. Changing it runs OnEnable or
  // OnDisable when the object is active in the hierarchy.
  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  bool isActiveAndEnabled() const;

  // The type name used in scene files ("RemovalTarget").
  virtual const char* TypeName() const = 0;
  // The component's field table; see Field.h.
  virtual void VisitFields(FieldVisitor&) {}
  // The operations scene files may bind UI controls to; see Operations.h.
  virtual void VisitOperations(OperationVisitor&) {}

  // Frame tasks (see Task.h). A task stops when this component's object is
  // deactivated or destroyed; disabling the component does not stop it.
  TaskHandle StartCoroutine(Task task);
  void StopCoroutine(const TaskHandle& handle);
  void StopAllCoroutines();

  // Lifecycle hooks; see above.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Before a camera draws this object's renderer (once per camera and
  // frame, before that camera's own drawing starts; Camera::current() is
  // the camera). Components may render other cameras from here (mirrors).
  virtual void OnWillRenderObject() {}
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}
  // Full-screen image pass: read `source`, write `destination` (nullptr means
  // the screen). Return false when the component does not take part, so the
  // renderer skips it.
  virtual bool OnRenderImage(RenderTexture* source, RenderTexture* destination);
  // Whether OnRenderImage will draw this frame, asked after OnPreRender and
  // before the camera's image passes: the last pass that says so writes the
  // camera's output itself, a full-screen copy saved. A pass that says false
  // and draws all the same still lands in the picture, at the cost of that
  // copy. False unless a class says otherwise (as OnRenderImage draws nothing).
  virtual bool WillRenderImage() const { return false; }

  // Where the component stands in its lifecycle, and in its scene's lists
  // (Scene.h), so that taking it out is one store however big the scene;
  // kNoSlot in a list it is not on. Read by the engine (ComponentInternal).
  struct LifeState {
    bool awoken = false;
    bool enabledCalled = false;  // between OnEnable and OnDisable
    bool started = false;
    bool destroyed = false;
    bool pendingStart = false;
  };
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);
  struct SceneSlots {
    size_t all = kNoSlot;
    size_t update = kNoSlot;
    size_t lateUpdate = kNoSlot;
  };
  // Which of Update and LateUpdate the type has, so that the frame loop
  // visits only the components that have them (QUINDLE_COMPONENT answers
  // from the class; a type without it is visited for both).
  enum FrameCall : uint8_t { kUpdateCall = 1, kLateUpdateCall = 2 };

 protected:
  // For QUINDLE_COMPONENT: 1 when C declares the method itself.
  static constexpr uint8_t FrameCallOf(void (Component::*)()) { return 0; }
  template <class C>
  static constexpr uint8_t FrameCallOf(void (C::*)()) {
    return 1;
  }

 private:
  // The engine's side (engine/scene/internal/ComponentInternal.h); the
  // object's lookups; the cast that reads the cached answers.
  friend struct ComponentInternal;
  friend class GameObject;
  template <class T>
  friend T* ComponentCast(Component* c);

  virtual uint8_t frameCalls() const { return kUpdateCall | kLateUpdateCall; }
  // The address that names the most derived class that declares
  // QUINDLE_COMPONENT (nullptr without it); see ComponentCast.
  virtual const void* typeKey() const { return nullptr; }
  // Runs Awake (once) and OnEnable as the object's state asks.
  void ActivateNow();
  void DeactivateNow();
  void DestroyNow();

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  LifeState life_;
  SceneSlots sceneSlots_;
  // Set once a frame task was started through this component: only then can
  // its destruction have tasks to stop (a search of every running task).
  bool ranTasks_ = false;
  // The last class (other than a final one with its own key) this component
  // was tested against and the answer: an object's class never changes, and
  // the same lookups come back every frame. See ComponentCast.
  mutable const void* lastCastKey_ = nullptr;
  mutable bool lastCastWas_ = false;
};

// Declares TypeName() for a component class, and kTypeName, the same name
// without an instance (field messages name the type a reference wants); and
// whether the class (or a base below Component) overrides Update and
// LateUpdate. A class derived from one that uses it needs its own, or the
// frame loop goes by the base's calls.
#define QUINDLE_COMPONENT(Type)                                                      \
 private:                                                                            \
  const void* typeKey() const override { return &::engine::kCastKeyInternal<Type>; } \
  uint8_t frameCalls() const override {                                              \
    return static_cast<uint8_t>(FrameCallOf(&Type::Update) * kUpdateCall |           \
                                FrameCallOf(&Type::LateUpdate) * kLateUpdateCall);   \
  }                                                                                  \
                                                                                     \
 public:                                                                             \
  static constexpr const char* kTypeName = #Type;                                    \
  const char* TypeName() const override { return #Type; }                            \
  using ComponentClassInternal = Type;

// Names that QUINDLE_COMPONENT and ComponentCast need where they are
// expanded, in game code too; not for calling.
// One address per class: a component's type key, and the cast cache's key.
template <class T>
inline constexpr char kCastKeyInternal = 0;

template <class T, class = void>
struct HasOwnComponentKeyInternal : std::false_type {};
template <class T>
struct HasOwnComponentKeyInternal<T, std::void_t<typename T::ComponentClassInternal>>
    : std::is_same<typename T::ComponentClassInternal, T> {};

// `c` as a T, or nullptr, as a dynamic_cast answers, at a fraction of its
// cost (lookups run per object and per level on the UI's layout and hit-test
// paths, and per object on the game's). A final class with a
// QUINDLE_COMPONENT of its own has no subclasses, so comparing its key is
// the whole test. Another component class is tested once per object and
// remembered until another such class is asked about. Anything else (an
// interface beside Component) takes the dynamic_cast.
template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  if constexpr (std::is_final_v<T> && HasOwnComponentKeyInternal<T>::value) {
    return c->typeKey() == &kCastKeyInternal<T> ? static_cast<T*>(c) : nullptr;
  } else if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Component> &&
                       requires(Component * p) { static_cast<T*>(p); }) {
    if (c->lastCastKey_ != &kCastKeyInternal<T>) {
      c->lastCastWas_ = dynamic_cast<T*>(c) != nullptr;
      c->lastCastKey_ = &kCastKeyInternal<T>;
    }
    return c->lastCastWas_ ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

}  // namespace engine
