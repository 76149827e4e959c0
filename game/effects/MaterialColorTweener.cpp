#include "game/effects/MaterialColorTweener.h"

#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(MaterialColorTweener)

void MaterialColorTweener::VisitFields(FieldVisitor& v) {
  v.Field("propertyName", propertyName);
  v.Field("endValue", endValue);
  v.Field("duration", duration);
  v.Field("delay", delay);
  v.Field("ease", ease);
  v.Field("loop", loop);
  v.Field("loopType", loopType);
  v.Field("applyToSharedMaterial", applyToSharedMaterial);
}

void MaterialColorTweener::Start() {
  Renderer* r = gameObject()->GetComponent<Renderer>();
  if (!r) return;
  std::shared_ptr<Material> m = applyToSharedMaterial ? r->sharedMaterial() : r->material();
  if (!m) return;
  // Linked to the object: an endless tween of a material would otherwise
  // outlive its scene and go on writing a material nothing shows.
  MaterialTweens::Color(m, propertyName, endValue, duration)
      .SetDelay(delay)
      .SetEase(ease)
      .SetLoops(loop ? -1 : 1, loopType)
      .SetLink(gameObject());
}
