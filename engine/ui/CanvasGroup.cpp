/*
 * Walks from an object up through its parents and folds the settings of the groups it meets into
 * one answer. The three static queries share that walk and differ in the callback they pass: alpha
 * multiplies along the whole path, while the two flags stop at the first group that has them
 * clear.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(CanvasGroup)

void CanvasGroup::VisitFields(FieldVisitor& v) {
  v.Field("alpha", alpha_);
  v.Field("interactable", interactable);
  v.Field("blocksRaycasts", blocksRaycasts);
  v.Field("ignoreParentGroups", ignoreParentGroups);
}

void CanvasGroup::SetAlpha(float a) { alpha_ = Mathf::Clamp01(a); }

namespace {

// Calls fn for every group that applies to `go`, nearest first, and stops
// after the first that ignores its parents (or when fn returns false).
template <class Fn>
void ForEachApplyingGroup(const GameObject* go, Fn fn) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (!o->activeInHierarchy()) continue;
    bool stop = false;
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!fn(*g)) return;
      // Only flagged here, so the other groups on this object still count before the walk ends.
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) return;
  }
}

}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
  float a = 1.0f;
  ForEachApplyingGroup(go, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
  bool ok = true;
  // An assignment, not a comparison: it stores the flag and returns it, so a clear one ends the
  // walk.
  ForEachApplyingGroup(go, [&](const CanvasGroup& g) { return ok = g.interactable; });
  return ok;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* go) {
  bool ok = true;
  ForEachApplyingGroup(go, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
  return ok;
}

}  // namespace engine
