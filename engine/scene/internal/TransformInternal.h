#pragma once
// TransformInternal: the engine's side of a Transform: the hierarchy's own
// edits, and change detection for colliders and cameras. Not for game code.
#include <cstdint>

#include "engine/scene/Transform.h"
#include "engine/scene/internal/TransformWatcher.h"

namespace engine {

struct TransformInternal {
  static void DetachChild(Transform& t, Transform* child) { t.DetachChild(child); }
  static void AttachChild(Transform& t, Transform* child, int index = -1) { t.AttachChild(child, index); }
  static void MarkDirty(Transform& t) { t.MarkDirty(); }
  // Grows whenever the world pose may have changed; cheap change detection
  // for colliders and renderers.
  static uint32_t ChangeCount(const Transform& t) { return t.changeCount_; }
  // A watcher hears of the first change after each read of the world matrix
  // (a write to this transform or an ancestor, or a layer change of its
  // object), so it must read localToWorldMatrix when it catches up to hear
  // of the next. Not owned; the watcher removes itself before it dies.
  static void AddWatcher(Transform& t, TransformWatcher* w) { t.AddWatcher(w); }
  static void RemoveWatcher(Transform& t, TransformWatcher* w) { t.RemoveWatcher(w); }
  static void NotifyWatchers(Transform& t) { t.NotifyWatchers(); }
};

}  // namespace engine
