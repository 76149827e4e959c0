#pragma once
// BulletMeshShape: a Bullet triangle-mesh shape over one of our shared
// triangle meshes (engine-internal). The Bullet arrays point into `mesh`,
// which the record keeps alive.
#include <memory>

class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

namespace engine::physics_internal {

struct TriangleMesh;

struct BulletMeshShape {
  std::shared_ptr<const TriangleMesh> mesh;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  int users = 0;  // for owners that share and release shapes

  static std::unique_ptr<BulletMeshShape> Make(const std::shared_ptr<const TriangleMesh>& mesh);
  ~BulletMeshShape();
};

}  // namespace engine::physics_internal
