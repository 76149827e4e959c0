#pragma once
// Collider components: a box, sphere or mesh on a scene object, kept in step
// with its transform and layer in the runtime's PhysicsWorld. A collider is
// hit by ray casts only while it is enabled and its object is active.
// For queries every shape is a triangle mesh (see docs/physics.md).
#include <memory>

#include "engine/core/Math.h"
#include "engine/physics/ColliderId.h"
#include "engine/physics/ColliderShape.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/TransformWatcher.h"

namespace engine {

class Mesh;

class Collider : public Component, private TransformWatcher {
 public:
  ~Collider() override;
  // World bounds of the shape (approximate for spheres under rotation).
  virtual Bounds bounds() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  virtual ColliderShape BuildShape() const = 0;
  // Rebuilds the shape after a field changed.
  void Rebuild();

 private:
  friend struct ColliderInternal;  // engine/physics/internal/ColliderInternal.h
  void Sync();
  bool queuedForSync_ = false;
  void Register();
  void Unregister();
  void TransformChanged(Transform* changed) override;
  ColliderId id_{};
  uint32_t syncedChange_ = 0;
  int syncedLayer_ = -1;
};

class BoxCollider final : public Collider {
  QUINDLE_COMPONENT(BoxCollider)
 public:
  Vector3 center{0};
  Vector3 size{1};
  void VisitFields(FieldVisitor& v) override;

 protected:
  ColliderShape BuildShape() const override;
};

class SphereCollider final : public Collider {
  QUINDLE_COMPONENT(SphereCollider)
 public:
  Vector3 center{0};
  float radius = 0.5f;
  void VisitFields(FieldVisitor& v) override;

 protected:
  ColliderShape BuildShape() const override;
};

// Uses `sharedMesh`, or the object's MeshFilter mesh when none is set.
class MeshCollider final : public Collider {
  QUINDLE_COMPONENT(MeshCollider)
 public:
  std::shared_ptr<Mesh> sharedMesh;
  void VisitFields(FieldVisitor& v) override;

 protected:
  ColliderShape BuildShape() const override;
};

}  // namespace engine
