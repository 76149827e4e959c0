#pragma once
// Internal to the physics module: a world matrix split into what Bullet can
// hold (position and rotation) and a per-axis scale.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine::physics_internal {

struct TransformParts {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};  // signed: a mirroring matrix has scale.x < 0

  // Shear cannot be represented: the axes are orthonormalised (x kept).
  // Zero-length axes get a scale of 1e-9 so the parts stay invertible.
  static TransformParts FromMatrix(const glm::mat4& m);
  glm::mat4 ToMatrix() const;
};

}  // namespace engine::physics_internal
