/*
 * Drives a component through its lifecycle calls and ties its frame tasks to it. ActivateNow,
 * DeactivateNow and DestroyNow work from the flags in life_, which are set before the matching
 * hook runs, so a hook that re-enters this code does not get the same call twice.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/core/internal/ObjectInternal.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !life_.destroyed;
}

bool Component::OnRenderImage(RenderTexture*, RenderTexture*) { return false; }

void Component::set_enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Without an object, or once destroyed, only the flag changes and no hook runs.
  if (!gameObject_ || life_.destroyed) return;
  if (value) {
    ActivateNow();
  } else if (life_.enabledCalled) {
    life_.enabledCalled = false;
    OnDisable();
  }
}

void Component::ActivateNow() {
  if (life_.destroyed || !gameObject_ || !gameObject_->activeInHierarchy()) return;
  Scene* s = gameObject_->scene();
  // Returns before any flag is set, so a later call still begins with Awake.
  if (s && SceneInternal::SuspendLifecycle(*s)) return;
  if (!life_.awoken) {
    life_.awoken = true;
    Awake();
    // Awake may have deactivated the object or disabled this component.
    if (life_.destroyed || !gameObject_->activeInHierarchy()) return;
  }
  // enabled_ is tested only here, so a disabled component on an active object still gets Awake. If
  // Awake itself enabled it, the nested call has already run OnEnable and enabledCalled stops a
  // second one.
  if (enabled_ && !life_.enabledCalled) {
    life_.enabledCalled = true;
    if (!life_.started) {
      // A component disabled before its Start is marked again on the next enable, because started
      // is still false.
      life_.pendingStart = true;
      if (s) SceneInternal::StartsWaiting(*s) = true;
    }
    OnEnable();
  }
}

void Component::DeactivateNow() {
  if (life_.enabledCalled) {
    life_.enabledCalled = false;
    OnDisable();
  }
}

void Component::DestroyNow() {
  if (life_.destroyed) return;
  DeactivateNow();
  // OnDisable may have destroyed this component already (through its object).
  if (life_.destroyed) return;
  bool awoken = life_.awoken;
  // Set before OnDestroy, so a DestroyNow or set_enabled made from that hook runs no further
  // lifecycle calls.
  life_.destroyed = true;
  if (ranTasks_)
    if (Runtime* rt = Runtime::Current()) rt->tasks().StopAllOf(this);
  if (awoken) OnDestroy();
  ObjectInternal::MarkDestroyed(*this);
}

TaskHandle Component::StartCoroutine(Task task) {
  Runtime* rt = Runtime::Current();
  if (!rt) return {};
  // Only the object's state counts; a disabled component can still start tasks.
  if (!gameObject_ || !gameObject_->activeInHierarchy()) {
    Log::Warning(std::string("StartCoroutine: ") + TypeName() + " on " + (gameObject_ ? gameObject_->name() : "?") +
                 " is on an inactive object; the task does not start");
    return {};
  }
  TaskOwner owner;
  owner.component = this;
  owner.object = gameObject_;
  owner.componentLife = ObjectInternal::Life(*this);
  owner.objectLife = ObjectInternal::Life(*gameObject_);
  owner.activeInHierarchy = [](const GameObject* go) { return go->activeInHierarchy(); };
  // Marks both the component and its object; DestroyNow skips the search for tasks when the
  // component's mark is unset.
  ranTasks_ = GameObjectInternal::RanTasks(*gameObject_) = true;
  return rt->tasks().Start(std::move(task), owner);
}

void Component::StopCoroutine(const TaskHandle& handle) {
  if (Runtime* rt = Runtime::Current()) rt->tasks().Stop(handle);
}

void Component::StopAllCoroutines() {
  if (Runtime* rt = Runtime::Current()) rt->tasks().StopAllOf(this);
}

bool TaskHandle::IsRunning() const {
  Runtime* rt = Runtime::Current();
  // A handle whose id is 0 is not running, and the task list is not asked.
  return rt && id_ && rt->tasks().IsRunning(id_);
}

}  // namespace engine
