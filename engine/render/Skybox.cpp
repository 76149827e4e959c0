/*
 * Resolves which sky material a camera draws, and exposes the component's material to field
 * visitors.
 */
#include "engine/render/Skybox.h"

#include "engine/render/Material.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Skybox)

void Skybox::VisitFields(FieldVisitor& v) { v.Field("material", material); }

std::shared_ptr<Material> Skybox::For(const Camera& camera) {
  // A missing object, a missing or disabled Skybox, or an empty material falls through to the
  // scene's sky.
  if (const GameObject* go = camera.gameObject())
    if (const Skybox* s = go->GetComponent<Skybox>(); s && s->enabled() && s->material) return s->material;
  return RenderSettings::skybox();
}

}  // namespace engine
