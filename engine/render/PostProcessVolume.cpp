/*
 * Chooses the volume in force by searching the current runtime's scenes on each call. Nothing is
 * cached, so a changed priority, profile or enabled state counts from the next call.
 */
#include "engine/render/PostProcessVolume.h"

#include "engine/core/Runtime.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(PostProcessVolume)

void PostProcessVolume::VisitFields(FieldVisitor& v) {
  v.Field("isGlobal", isGlobal);
  v.Field("priority", priority);
  v.Field("sharedProfile", sharedProfile);
}

PostProcessVolume* PostProcessVolume::Active() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  PostProcessVolume* best = nullptr;
  for (PostProcessVolume* v : rt->scenes().FindObjectsOfType<PostProcessVolume>()) {
    if (!v->isActiveAndEnabled() || !v->isGlobal || !v->profileInUse()) continue;
    // Strictly greater: with priorities 1, 2, 2 the first 2 found stays.
    if (!best || v->priority > best->priority) best = v;
  }
  return best;
}

}  // namespace engine
