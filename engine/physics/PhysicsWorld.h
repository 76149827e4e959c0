#pragma once
// Physics: colliders, ray queries and rigid bodies.
//
// PhysicsWorld is a service with no knowledge of scene objects: a collider is
// a shape placed by a world matrix, on a layer, with a user pointer the owner
// chooses (the Collider component puts itself there). Ray queries are
// answered by Embree or, on platforms without it, by Bullet, behind the same
// calls and with the same answers; rigid bodies are simulated by Bullet and
// drive the matrices of their colliders.
//
// Depends on: Embree 3, Bullet (both hidden in the sources), GLM, the log.
// Start reading at CreateCollider and Raycast. The notes in docs/physics.md
// explain the choices (sphere tessellation, back faces, sharing).
//
// Units: world units and seconds. Threads: main thread only; a world is not
// safe to use from two threads at once, queries included.
// Caller mistakes (stale ids, bad layers) are logged as
// "PhysicsWorld.<Call>: ..." and answered with a safe value.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/ColliderId.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

enum class PhysicsBackend { Embree, Bullet };

// Embree, unless the build sets QUINDLE_PHYSICS_BULLET_QUERIES.
PhysicsBackend DefaultPhysicsBackend();

struct ColliderDesc {
  ColliderShape shape;
  glm::mat4 transform{1.0f};  // collider space to world; may scale (mirroring included)
  int layer = kDefaultLayer;  // 0..31
  bool enabled = true;
  void* userData = nullptr;  // not owned, never dereferenced by the world
};

struct RigidBodyDesc {
  float mass = 1.0f;  // kilograms; 0 or less makes the body kinematic
  bool useGravity = true;
  bool isKinematic = false;  // moved only by SetTransform, pushes dynamic bodies
  bool freezeRotation = false;
  float friction = 0.6f;
  float restitution = 0.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
};

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(PhysicsBackend backend = DefaultPhysicsBackend());
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The backend answering the queries (Bullet when Embree could not start).
  PhysicsBackend Backend() const;

  // ---- colliders ----------------------------------------------------------
  // Copies what it needs from `desc`. A mesh with no triangle, indices out of
  // range or a layer outside 0..31 are logged; such a collider is still made
  // (an empty mesh is never hit; the layer is clamped) so ids stay usable.
  ColliderId CreateCollider(const ColliderDesc& desc);
  // Also removes its rigid body. The id and every copy of it become stale.
  void DestroyCollider(ColliderId id);
  bool IsValid(ColliderId id) const;
  size_t ColliderCount() const;

  // The next query sees the new place. For a dynamic rigid body this
  // teleports the body (its velocity is kept).
  void SetTransform(ColliderId id, const glm::mat4& transform);
  glm::mat4 GetTransform(ColliderId id) const;  // identity for a stale id
  // A disabled collider is never hit and takes no part in the simulation.
  void SetEnabled(ColliderId id, bool enabled);
  bool IsEnabled(ColliderId id) const;  // false for a stale id
  void SetLayer(ColliderId id, int layer);
  int GetLayer(ColliderId id) const;  // 0 for a stale id
  void SetUserData(ColliderId id, void* userData);
  void* GetUserData(ColliderId id) const;  // nullptr for a stale id

  // ---- ray queries ----------------------------------------------------------
  // Rays hit the fronts of triangles only (see ColliderShape.h) unless this is
  // set; a world-wide switch, off by default.
  void SetQueriesHitBackFaces(bool hitBackFaces);

  // Nearest hit along the ray from `origin` in `direction` (any non-zero
  // length; it is normalised, so distances are in world units) up to
  // `maxDistance`, among enabled colliders whose layer bit is in `layerMask`.
  // Commits pending collider changes first. A zero or non-finite direction,
  // or an origin beyond 1e18 in some coordinate (farther than the ray library
  // can take), is logged and misses.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = DefaultRaycastLayers);
  // Raycast for each of `count` rays from `origins[i]` along `directions[i]`,
  // the answers in `out` (resized to `count`): the same answers as one
  // Raycast each, cheaper per ray when the rays run close together (from one
  // camera through the points of one object). A bad ray is logged once and
  // misses.
  void RaycastBatch(const glm::vec3* origins, const glm::vec3* directions, size_t count,
                    std::vector<std::optional<RaycastHit>>& out,
                    float maxDistance = std::numeric_limits<float>::infinity(),
                    uint32_t layerMask = DefaultRaycastLayers);
  // The nearest hit of each collider along the ray, nearest first; the same
  // filters as Raycast.
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     uint32_t layerMask = DefaultRaycastLayers);

  // ---- rigid bodies -------------------------------------------------------
  // Gives a collider a rigid body; false (and a log line) for a stale id or a
  // collider that has one. From then on Step moves the collider. Dynamic mesh
  // bodies collide as the convex hull of their mesh; boxes and spheres as
  // themselves. Colliders without bodies are static obstacles.
  bool AddRigidBody(ColliderId id, const RigidBodyDesc& desc = {});
  void RemoveRigidBody(ColliderId id);
  bool HasRigidBody(ColliderId id) const;
  void SetKinematic(ColliderId id, bool isKinematic);
  void SetUseGravity(ColliderId id, bool useGravity);
  void SetFreezeRotation(ColliderId id, bool freezeRotation);
  void SetLinearVelocity(ColliderId id, glm::vec3 velocity);  // world units per second
  glm::vec3 GetLinearVelocity(ColliderId id) const;           // zero without a body
  // Position and rotation of the collider's frame (the scale stays as set).
  // nullopt for a stale id.
  std::optional<Pose> GetPose(ColliderId id) const;

  void SetGravity(glm::vec3 gravity);  // default (0, -9.81, 0)
  glm::vec3 Gravity() const;
  // Seconds per simulation step (default 0.02); Step runs whole steps only.
  void SetFixedTimeStep(float seconds);
  float FixedTimeStep() const;
  // Advances the simulation by `deltaTime` seconds in fixed steps, carrying
  // the remainder to the next call; at most 8 steps per call (time beyond
  // that is dropped so a long frame cannot stall the next). Returns the
  // number of steps run. Bodies' colliders take their new matrices.
  int Step(float deltaTime);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
