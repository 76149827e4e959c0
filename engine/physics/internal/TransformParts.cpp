/*
 * Splits a matrix into position, unit rotation and signed scale, and composes it again, so that
 * Bullet can work on the rigid part alone.
 */
#include "engine/physics/internal/TransformParts.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Math.h"

namespace engine::physics_internal {

TransformParts TransformParts::FromMatrix(const glm::mat4& m) {
  TransformParts parts;
  const glm::vec3 axes[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
  for (int i = 0; i < 3; ++i) parts.scale[i] = std::max(glm::length(axes[i]), 1e-9f);
  // A rotation cannot mirror, so the flip goes into scale.x, and dividing by it below turns x
  // around. For diagonal (1, -2, 1) the scale is (-1, 2, 1) and the rotation a half turn about z.
  if (glm::determinant(glm::mat3(m)) < 0.0f) parts.scale.x = -parts.scale.x;
  const glm::vec3 x = glm::length(axes[0]) > 0.0f ? axes[0] / parts.scale.x : glm::vec3(1, 0, 0);
  glm::vec3 y = axes[1] - glm::dot(axes[1], x) * x;
  if (glm::length(y) > 1e-12f) {
    y = glm::normalize(y);
  } else {  // degenerate y axis: any unit vector perpendicular to x
    y = glm::normalize(glm::cross(std::abs(x.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0), x));
  }
  const glm::vec3 z = glm::cross(x, y);
  parts.rotation = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
  parts.position = glm::vec3(m[3]);
  return parts;
}

glm::mat4 TransformParts::ToMatrix() const { return Vec::TRS(position, rotation, scale); }

}  // namespace engine::physics_internal
