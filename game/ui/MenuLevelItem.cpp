/*
 * Turns a menu item and brightens it while it has the focus. Awake records each material's
 * authored emission and dims it; StartAnimation and StopAnimation then tween between those two
 * values, and OnDisable writes the authored ones back.
 */
#include "game/ui/MenuLevelItem.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(MenuLevelItem)

namespace {
constexpr const char* kEmission = "_Emission";
}

void MenuLevelItem::VisitFields(FieldVisitor& v) {
  v.Field("rotationSpeed", rotationSpeed);
  v.Field("cameraOrigin", cameraOrigin);
  v.Field("skyboxMaterial", skyboxMaterial);
  v.Field("dimStateEmission", dimStateEmission);
  v.Field("useMaterialCopy", useMaterialCopy);
  v.Field("gameplayColours", gameplayColours);
}

void MenuLevelItem::Awake() {
  // Every item starts dimmed; the carousel brightens the focused one.
  for (MeshRenderer* r : gameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
    std::shared_ptr<Material> m = useMaterialCopy ? r->material() : r->sharedMaterial();
    if (!m || !m->HasProperty(kEmission)) continue;
    // Renderers can share a material. A second visit would read the emission already dimmed below
    // and record that as the authored value, so the item could never brighten again.
    if (std::any_of(_materials.begin(), _materials.end(), [&](const auto& e) { return e.first == m; })) continue;
    _materials.emplace_back(m, m->GetFloat(kEmission));
    m->SetFloat(kEmission, dimStateEmission);
  }
}

void MenuLevelItem::Update() {
  if (!_isRotating) return;
  Transform* t = transform();
  // Scaling by the frame time keeps the turning speed independent of the frame rate.
  t->SetLocalRotation(t->localRotation() *
                      Rotation::AngleAxis(rotationSpeed * kDegreesPerSecond * Time::deltaTime(), Vector3(0, 1, 0)));
}

void MenuLevelItem::TweenEmission(bool bright) {
  for (auto& [material, authored] : _materials)
    MaterialTweens::Float(material, kEmission, bright ? authored : dimStateEmission, kEmissionSeconds);
}

void MenuLevelItem::StartAnimation() {
  _isRotating = true;
  TweenEmission(true);
}

void MenuLevelItem::StopAnimation() {
  _isRotating = false;
  TweenEmission(false);
}

void MenuLevelItem::HideAndLock() {
  // The component itself stays enabled, so a locked item can still be focused; callers ask
  // IsLocked before starting it.
  _isLocked = true;
  for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(false)) r->set_enabled(false);
}

void MenuLevelItem::OnDisable() {
  // Written directly, not tweened, so the materials hold their authored values at once.
  for (auto& [material, authored] : _materials) material->SetFloat(kEmission, authored);
}
