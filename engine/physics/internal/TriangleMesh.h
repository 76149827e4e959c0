#pragma once
// Internal to the physics module: the triangles a collider presents to the
// ray queries, shared between colliders and backends (immutable once made).
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace engine::physics_internal {

struct TriangleMesh {
  std::vector<glm::vec3> positions;
  std::vector<uint32_t> indices;  // three per triangle, all < positions.size()

  size_t TriangleCount() const { return indices.size() / 3; }

  // The box from -0.5 to 0.5 on each axis, fronts outwards.
  static std::shared_ptr<const TriangleMesh> UnitBox();
  // Icosphere of radius 1 (vertices on the sphere), fronts outwards. Built once.
  static std::shared_ptr<const TriangleMesh> UnitSphere();
  // Subdivision level used by UnitSphere (each level multiplies triangles by 4).
  static constexpr int kSphereSubdivisions = 4;
};

}  // namespace engine::physics_internal
