#pragma once
// SceneBlendRays: BlendCheck's rays cast into the running scene's physics,
// on behalf of one target. A surface is the collider hit; it is described
// by its renderer, whether that renderer blends with the target's material,
// and whether it belongs to the target's own hierarchy.
//
// Made for one check on the main thread; the target's own collider should be
// off while it is used, so that the rays pass through the target.
#include <optional>
#include <vector>

#include "engine/physics/RaycastHit.h"
#include "game/targets/BlendCheck.h"

namespace engine {
class Material;
class Transform;
}  // namespace engine

class SceneBlendRays final : public BlendCheck::Rays {
 public:
  // `material`: the target's colour; `self`: the target's transform. Both
  // must outlive this object.
  SceneBlendRays(const engine::Material& material, engine::Transform* self) : material_(material), self_(self) {}

  void Cast(const std::vector<engine::Vector3>& origins, const std::vector<engine::Vector3>& directions,
            std::vector<std::optional<BlendCheck::Hit>>& hits) override;
  BlendCheck::Surface Describe(std::uintptr_t surface) override;

 private:
  const engine::Material& material_;
  engine::Transform* self_;
  std::vector<std::optional<engine::RaycastHit>> raw_;
};
