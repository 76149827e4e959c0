#pragma once
// Internal to the physics module: the rigid body side of PhysicsWorld, a
// btDiscreteDynamicsWorld that mirrors the colliders.
//
// Made on the first AddRigidBody; from then on every collider has an entry:
// colliders without a body are static obstacles (a moved one is teleported),
// colliders with one are kinematic or dynamic bodies. Shapes are Bullet's own
// primitives (box, sphere, convex hull for dynamic meshes, triangle mesh for
// static ones) sized by the scale of the collider's matrix; they are rebuilt
// when that scale changes. A body's frame is the collider's frame; a shape
// centre away from it sits in a compound shape.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/ColliderShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/TriangleMesh.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

#include "engine/physics/internal/BulletMeshShape.h"

namespace engine::physics_internal {

struct SimulationShape {
  ColliderShapeType type = ColliderShapeType::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  std::shared_ptr<const TriangleMesh> mesh;  // Mesh only
};

class RigidBodySimulation {
 public:
  RigidBodySimulation();
  ~RigidBodySimulation();
  RigidBodySimulation(const RigidBodySimulation&) = delete;
  RigidBodySimulation& operator=(const RigidBodySimulation&) = delete;

  void AddCollider(uint32_t slot, const SimulationShape& shape, const glm::mat4& transform, bool enabled);
  void RemoveCollider(uint32_t slot);
  void SetTransform(uint32_t slot, const glm::mat4& transform);
  void SetEnabled(uint32_t slot, bool enabled);

  void AddBody(uint32_t slot, const RigidBodyDesc& desc);
  void RemoveBody(uint32_t slot);
  bool HasBody(uint32_t slot) const;
  void SetKinematic(uint32_t slot, bool isKinematic);
  void SetUseGravity(uint32_t slot, bool useGravity);
  void SetFreezeRotation(uint32_t slot, bool freezeRotation);
  void SetLinearVelocity(uint32_t slot, glm::vec3 velocity);
  glm::vec3 LinearVelocity(uint32_t slot) const;

  void SetGravity(glm::vec3 gravity);
  // One step of `seconds`; then `moved` is called for each dynamic body that
  // was awake, with its collider's new matrix (scale as before).
  void StepOnce(float seconds, const std::function<void(uint32_t, const glm::mat4&)>& moved);

 private:
  struct Entry;
  void Rebuild(Entry& entry);
  void Insert(Entry& entry);
  void Extract(Entry& entry);
  btBvhTriangleMeshShape* StaticMeshShape(const std::shared_ptr<const TriangleMesh>& mesh);

  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  using MeshShape = BulletMeshShape;
  std::unordered_map<const TriangleMesh*, std::unique_ptr<MeshShape>> meshShapes_;  // kept for the world's life
  std::vector<std::unique_ptr<Entry>> entries_;                                     // by slot
};

}  // namespace engine::physics_internal
