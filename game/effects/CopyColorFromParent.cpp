/*
 * Looks up the parent's material and its own particle parts once in Start, after which Copy
 * carries the colours from one to the other. The material found in Start is kept, so moving the
 * object to another parent later does not change the source.
 */
#include "game/effects/CopyColorFromParent.h"

#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(CopyColorFromParent)

void CopyColorFromParent::VisitFields(FieldVisitor& v) {
  v.Field("_CopyOnStart", _CopyOnStart);
  v.Field("_CopyOnUpdate", _CopyOnUpdate);
  v.Field("_FixScale", _FixScale);
}

void CopyColorFromParent::Start() {
  Transform* parent = transform()->parent();
  Renderer* parentRenderer = parent ? parent->gameObject()->GetComponent<Renderer>() : nullptr;
  std::shared_ptr<Material> parentMaterial = parentRenderer ? parentRenderer->material() : nullptr;
  auto* system = gameObject()->GetComponent<ParticleSystem>();
  auto* renderer = gameObject()->GetComponent<ParticleSystemRenderer>();
  // Tested before the fields are assigned, so a failed check leaves them unset.
  if (!parentMaterial || !parentMaterial->HasProperty("_Color") || !system || !renderer) {
    set_enabled(false);
    return;
  }
  _parentMaterial = parentMaterial;
  _particleSystem = Handle<ParticleSystem>(system);
  _particleSystemRendener = Handle<ParticleSystemRenderer>(renderer);
  // Copy reads the fields assigned just above, so it cannot come earlier.
  if (_CopyOnStart) Copy();
  if (_FixScale) {
    transform()->SetLocalScale(Vector3(1));
    system->main.scalingMode = ParticleSystemScalingMode::Local;
  }
}

void CopyColorFromParent::Update() {
  if (_CopyOnUpdate) Copy();
}

void CopyColorFromParent::Copy() {
  ParticleSystemRenderer* renderer = _particleSystemRendener.Get();
  // Copy is public, so it can be called before Start has filled the fields; it then does nothing.
  if (!renderer || !_parentMaterial) return;
  std::shared_ptr<Material> m = renderer->material();
  if (!m) return;
  m->SetColor("_Color", _parentMaterial->GetColor("_Color"));
  m->SetColor("_ColorShadow", _parentMaterial->GetColor("_ColorShadow"));
}
