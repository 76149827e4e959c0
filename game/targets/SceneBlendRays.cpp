/*
 * Casts a batch of rays into the physics scene and hands out each hit collider's address as an
 * integer key, which Describe turns back into the collider, so a key holds only while that
 * collider lives.
 */
#include "game/targets/SceneBlendRays.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

void SceneBlendRays::Cast(const std::vector<Vector3>& origins, const std::vector<Vector3>& directions,
                          std::vector<std::optional<BlendCheck::Hit>>& hits) {
  Physics::RaycastBatch(origins, directions, raw_);
  hits.resize(raw_.size());
  for (size_t k = 0; k < raw_.size(); ++k) {
    if (!raw_[k]) {
      // The caller's vector may still hold results of an earlier cast, so a miss has to clear its
      // slot.
      hits[k].reset();
      continue;
    }
    const RaycastHit& h = *raw_[k];
    hits[k] = BlendCheck::Hit{h.distance, h.point, reinterpret_cast<std::uintptr_t>(Physics::ColliderOf(h))};
  }
}

BlendCheck::Surface SceneBlendRays::Describe(std::uintptr_t surface) {
  BlendCheck::Surface s;
  auto* collider = reinterpret_cast<Collider*>(surface);  // NOLINT(performance-no-int-to-ptr): made from one in Cast
  // A key of 0 stands for no collider and gets the default surface.
  if (!collider) return s;
  s.object = collider->gameObject();
  s.renderer = RemovalTarget::GetRenderer(collider->transform());
  if (Renderer* r = s.renderer) {
    s.blends = Utils::IsBlendingSeamlessly(material_, r);
    Transform* rt = r->transform();
    // Either direction counts: a renderer beneath the target and one on an ancestor of it.
    s.ownPart = rt->IsChildOf(self_) || self_->IsChildOf(rt);
  }
  return s;
}
