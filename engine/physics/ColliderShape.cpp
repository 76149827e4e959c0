/*
 * Builds the descriptions of box, sphere and mesh colliders, setting only the fields the type uses
 * and leaving the others at their defaults. Values pass through unchecked; the world deals with
 * odd sizes and indices when it creates the collider.
 */
#include "engine/physics/ColliderShape.h"

namespace engine {

ColliderShape ColliderShape::Box(glm::vec3 center, glm::vec3 size) {
  ColliderShape shape;
  shape.type = ColliderShapeType::Box;
  shape.center = center;
  shape.size = size;
  return shape;
}

ColliderShape ColliderShape::Sphere(glm::vec3 center, float radius) {
  ColliderShape shape;
  shape.type = ColliderShapeType::Sphere;
  shape.center = center;
  shape.radius = radius;
  return shape;
}

ColliderShape ColliderShape::Mesh(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                                  std::string meshKey) {
  ColliderShape shape;
  shape.type = ColliderShapeType::Mesh;
  shape.positions.assign(positions.begin(), positions.end());
  shape.indices.assign(indices.begin(), indices.end());
  shape.meshKey = std::move(meshKey);
  return shape;
}

}  // namespace engine
