/*
 * Wraps a shared triangle mesh as a Bullet shape without copying its vertices or indices, so the
 * mesh data must stay unchanged while the record lives.
 */
#include "engine/physics/internal/BulletMeshShape.h"

#include <btBulletCollisionCommon.h>

#include "engine/physics/internal/TriangleMesh.h"

namespace engine::physics_internal {

// Defined here because the unique_ptr members need the complete Bullet types to delete them.
// Members die in reverse order: shape, array, then mesh.
BulletMeshShape::~BulletMeshShape() = default;

std::unique_ptr<BulletMeshShape> BulletMeshShape::Make(const std::shared_ptr<const TriangleMesh>& mesh) {
  auto entry = std::make_unique<BulletMeshShape>();
  entry->mesh = mesh;
  // Bullet reads indices as int; ours are below 2^31 in any mesh we can hold.
  entry->array = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(mesh->TriangleCount()), reinterpret_cast<int*>(const_cast<uint32_t*>(mesh->indices.data())),
      static_cast<int>(3 * sizeof(uint32_t)), static_cast<int>(mesh->positions.size()),
      const_cast<btScalar*>(&mesh->positions[0].x), static_cast<int>(sizeof(glm::vec3)));
  // The shape keeps a raw pointer to the array and builds its search tree now.
  entry->shape = std::make_unique<btBvhTriangleMeshShape>(entry->array.get(), true, true);
  return entry;
}

}  // namespace engine::physics_internal
