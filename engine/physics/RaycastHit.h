#pragma once
// RaycastHit: what a ray query found.
#include <glm/vec3.hpp>

#include "engine/physics/ColliderId.h"

namespace engine {

struct RaycastHit {
  glm::vec3 point{0.0f};   // world position of the hit
  glm::vec3 normal{0.0f};  // world unit normal of the surface hit, facing the ray
  float distance = 0.0f;   // world units from the ray origin to `point`
  ColliderId collider;
  void* userData = nullptr;  // the collider's user pointer
  int triangleIndex = -1;    // triangle of a mesh collider; -1 for boxes and spheres
};

}  // namespace engine
