#pragma once
// Ray: a half line from `origin` along the unit vector `direction`, world
// units. Cameras hand these out for viewport and screen points; physics ray
// casts take their origin and direction.
#include "engine/core/Math.h"

namespace engine {

struct Ray {
  Vector3 origin{0};
  Vector3 direction{0, 0, 1};  // unit length

  Ray() = default;
  // `direction` is normalised here; a zero direction becomes +Z.
  Ray(const Vector3& o, const Vector3& d)
      : origin(o), direction(glm::length(d) > 1e-12f ? glm::normalize(d) : Vector3(0, 0, 1)) {}

  // The point `distance` world units along the ray.
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
