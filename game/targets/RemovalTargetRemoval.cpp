// RemovalTarget: the removal sequence, the shrinking of dependants and the
// flash wave answering other removals.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/core/Tweens.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/Utils.h"
#include "game/effects/HighlightCommandBuffer.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

bool RemovalTarget::NextColors(Color& next, Color& nextShadow) const {
  if (nextColorReference) {
    next = _secondaryColor;
    nextShadow = _secondaryColorShadow;
    return false;
  }
  if (_usedMaterial) {
    next = Utils::GetColor(*_usedMaterial);
    nextShadow = Utils::GetColorShadow(*_usedMaterial);
  } else {
    // Every level provides a used material; without one the receivers keep
    // their colour rather than turning an arbitrary one.
    Log::Warning("RemovalTarget " + gameObject()->name() +
                 ": no used material in the scene; receivers keep their colour");
    next = Utils::GetColor(*_material);
    nextShadow = Utils::GetColorShadow(*_material);
  }
  return true;
}

Task RemovalTarget::RemovalSequence() {
  Color next, nextShadow;
  const bool terminal = NextColors(next, nextShadow);
  if (!terminal) {
    BlendFlashingParts(0.4f, true);
    co_await WaitForSeconds(0.4f);
  }

  // The ray through the target's position is the same for every receiver.
  Camera* cam = _camera.Get();
  bool spread = false;
  Vector3 hitPoint(0);
  if (cam) {
    Ray ray = cam->ViewportPointToRay(cam->WorldToViewportPoint(transform()->position()));
    RaycastHit hit;
    Collider* hc = nullptr;
    if (Physics::Raycast(ray, hit) && (hc = Physics::ColliderOf(hit))) {
      Renderer* hr = GetRenderer(hc->transform());
      spread = hr && Utils::IsBlendingSeamlessly(*_material, hr);
      hitPoint = hit.point;
    }
  }

  for (const auto& ref : _currentReceiverRenderers) {
    Renderer* receiver = ref.Get();
    if (!receiver) continue;
    if (terminal && receiver->gameObject()->GetComponent<RemovalTarget>()) {
      MaterialTweens::Color(receiver->material(), "_Color", Color::White(), 0.3f).SetLoops(2, LoopType::Yoyo);
      continue;
    }
    std::shared_ptr<Material> m = receiver->material();
    if (spread) {
      m->SetColor("_ColorTransition", m->GetColor("_Color"));
      m->SetVector("_TransitionWorldPos", Vector4(hitPoint, 0));
      MaterialTweens::Color(m, "_ColorTransition", next, 1.0f);
      m->SetFloat("_TransitionRadius", glm::length(receiver->bounds().extents) * 0.5f);
      MaterialTweens::Float(m, "_TransitionRadius", _DissolveAnimationRadius,
                            _DissolveAnimationDuration + ExtraDissolveAnimationDuration)
          .OnComplete([m, next] {
            m->SetColor("_Color", next);
            m->SetFloat("_TransitionRadius", 0);
          });
    } else {
      MaterialTweens::Color(m, "_Color", next, 1.0f);
    }
    MaterialTweens::Color(m, "_ColorShadow", nextShadow, 1.0f);
  }

  for (auto& part : extraParts) {
    for (Renderer* r : GatherRenderers(part.Get(), false)) {
      std::shared_ptr<Material> m = r->material();
      if (m->HasProperty("_Color")) MaterialTweens::Color(m, "_Color", next, 1.0f);
      if (m->HasProperty("_ColorShadow")) MaterialTweens::Color(m, "_ColorShadow", nextShadow, 1.0f);
      if (m->HasProperty("_TopColor")) {
        MaterialTweens::Color(m, "_TopColor", next, 1.0f);
        MaterialTweens::Color(m, "_BottomColor", next, 1.0f);
      }
    }
  }

  // Steps that follow run on after the object is inactive: nothing below may
  // wait inside this task, which stops with its object.
  set_enabled(false);
  gameObject()->SetActive(false);

  if (CameraMouseOrbit* orbit = _cameraOrbit.Get()) {
    Handle<CameraMouseOrbit> h(orbit);
    auto get = [h] { return h ? h->damping : 0.0f; };
    auto set = [h](float v) {
      if (h) h->damping = v;
    };
    Tweens::To(get, set, 0.1f, 0.25f).SetLink(orbit->gameObject());
    Tweens::To(get, set, _cameraDamping, 1.25f).SetDelay(1.0f).SetLink(orbit->gameObject());
  }

  // The dissolve glow: the target, its secondary object and its extra parts
  // glow in the complementary hue while the dependants wait for the glow's
  // peak to shrink. Without the effect in the scene they shrink at once.
  // The object is inactive by now, so its renderers are gathered with the
  // inactive ones, and the wait is a delayed call rather than this task.
  auto* highlight = Runtime::Current()->scenes().FindObjectOfType<HighlightCommandBuffer>();
  if (!highlight) {
    TweenOutDependants(0.4f);
    co_return;
  }
  std::vector<Renderer*> glowing = gameObject()->GetComponentsInChildren<Renderer>(true);
  auto add = [&glowing](GameObject* go) {
    if (!go) return;
    for (Renderer* r : go->GetComponentsInChildren<Renderer>(true))
      if (std::find(glowing.begin(), glowing.end(), r) == glowing.end()) glowing.push_back(r);
  };
  add(nextColorReference.Get());
  for (auto& part : extraParts) add(part.Get());
  const float s = highlight->ShowDissolveEffect(glowing, false);
  Handle<RemovalTarget> self(this);
  Tweens::DelayedCall(
      std::max(s - 0.5f, 0.0f),
      [self] {
        if (self) self->TweenOutDependants(0.4f);
      },
      false)
      .SetLink(self);
  co_return;
}

void RemovalTarget::RecolourAfterRemovalInternal() {
  Color next, nextShadow;
  const bool terminal = NextColors(next, nextShadow);
  for (const auto& ref : _currentReceiverRenderers) {
    Renderer* receiver = ref.Get();
    if (!receiver) continue;
    // A target on the receiving end of a terminal removal only flashes white.
    if (terminal && receiver->gameObject()->GetComponent<RemovalTarget>()) continue;
    std::shared_ptr<Material> m = receiver->material();
    m->SetColor("_Color", next);
    m->SetColor("_ColorShadow", nextShadow);
  }
  for (auto& part : extraParts) {
    for (Renderer* r : GatherRenderers(part.Get(), false)) {
      std::shared_ptr<Material> m = r->material();
      if (m->HasProperty("_Color")) m->SetColor("_Color", next);
      if (m->HasProperty("_ColorShadow")) m->SetColor("_ColorShadow", nextShadow);
      if (m->HasProperty("_TopColor")) {
        m->SetColor("_TopColor", next);
        m->SetColor("_BottomColor", next);
      }
    }
  }
}

void RemovalTarget::HideAfterRemovalInternal() {
  // What ends hidden: the blinking parts, the children but the secondary
  // object, the extra parts and the target itself.
  for (auto& entry : _flashingSequences)
    if (Renderer* r = entry.second.Get()) r->gameObject()->SetActive(false);
  Transform* secondary = nextColorReference ? nextColorReference->transform() : nullptr;
  for (int i = 0; i < transform()->childCount(); ++i)
    if (Transform* child = transform()->GetChild(i); child != secondary) child->gameObject()->SetActive(false);
  for (auto& part : extraParts)
    if (GameObject* go = part.Get()) go->SetActive(false);
  gameObject()->SetActive(false);
}

void RemovalTarget::TweenOutDependants(float d) {
  Transform* secondary = nextColorReference ? nextColorReference->transform() : nullptr;
  for (int i = 0; i < transform()->childCount(); ++i) {
    Transform* child = transform()->GetChild(i);
    if (child == secondary) continue;
    Handle<GameObject> go(child->gameObject());
    Tweens::Scale(child, Vector3(0), d).OnComplete([go] {
      if (go) go->SetActive(false);
    });
  }
  Color own = _material->GetColor("_Color");
  for (auto& partRef : extraParts) {
    GameObject* part = partRef.Get();
    if (!part || !part->activeSelf()) continue;
    Handle<GameObject> go(part);
    Renderer* r = part->GetComponent<Renderer>();
    float shrink = d;
    if (r && r->sharedMaterial() && r->sharedMaterial()->HasProperty("_TopColor") &&
        r->sharedMaterial()->HasProperty("_BottomColor")) {
      auto m = r->material();
      MaterialTweens::Color(m, "_TopColor", own, 0.75f * d);
      MaterialTweens::Color(m, "_BottomColor", own, 0.75f * d);
      shrink = 0.25f * d;
    }
    Tweens::Scale(part->transform(), Vector3(0), shrink).OnComplete([go] {
      if (go) go->SetActive(false);
    });
  }
}

void RemovalTarget::HandleAnyTargetRemoveTriggered(RemovalTarget* target, ReceiverSet&) {
  if (target == this) return;
  float delay = 0.3f + 0.02f * glm::length(target->transform()->position() - transform()->position());
  Handle<RemovalTarget> self(this);
  Tweens::DelayedCall(delay, [self] {
    if (self) self->FlashOnceWithDelay();
  }).SetLink(self);
}
