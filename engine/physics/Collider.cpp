/*
 * Mirrors box, sphere and mesh components into the physics world, each component holding the id of
 * its world collider. Awake or the first enable builds the shape and registers it; later enabling
 * and disabling toggle that entry, and destruction removes it. Transform changes are not pushed at
 * once: the watcher callback queues the collider, and Physics later calls Sync, which sends the
 * matrix and layer where they differ from the last ones sent.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/internal/TransformInternal.h"
#include "engine/physics/internal/PhysicsInternal.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(BoxCollider)
QUINDLE_REGISTER_COMPONENT(SphereCollider)
QUINDLE_REGISTER_COMPONENT(MeshCollider)

Collider::~Collider() = default;

void Collider::Register() {
  if (id_.IsSet()) return;
  ColliderDesc desc;
  desc.shape = BuildShape();
  desc.transform = transform()->localToWorldMatrix();
  desc.layer = gameObject()->layer();
  desc.enabled = isActiveAndEnabled();
  desc.userData = this;
  id_ = Physics::World().CreateCollider(desc);
  // Read after the matrix above, so the count stands for the matrix just sent and Sync does not
  // send it again until the transform changes.
  syncedChange_ = TransformInternal::ChangeCount(*transform());
  syncedLayer_ = desc.layer;
  TransformInternal::AddWatcher(*transform(), this);
}

void Collider::Unregister() {
  if (!id_.IsSet()) return;
  // The watcher and the queue entry go first, so neither can lead back to this collider once its
  // world entry is gone.
  TransformInternal::RemoveWatcher(*transform(), this);
  PhysicsInternal::UnregisterCollider(this);
  Physics::World().DestroyCollider(id_);
  id_ = {};
}

void Collider::Awake() { Register(); }

void Collider::OnEnable() {
  Register();
  Physics::World().SetEnabled(id_, true);
}

void Collider::OnDisable() {
  if (id_.IsSet()) Physics::World().SetEnabled(id_, false);
}

void Collider::OnDestroy() { Unregister(); }

void Collider::Rebuild() {
  if (!id_.IsSet()) return;
  // Register makes a new collider whose enabled state comes from the component, so the world's
  // state is saved here and put back; ids taken before the rebuild go stale.
  bool on = Physics::World().IsEnabled(id_);
  Unregister();
  Register();
  Physics::World().SetEnabled(id_, on);
}

void Collider::TransformChanged(Transform*) {
  // The flag keeps a collider to one queue entry: ten moves between two queries cost one Sync.
  if (!queuedForSync_ && id_.IsSet()) PhysicsInternal::QueueSync(this);
}

void Collider::Sync() {
  if (!id_.IsSet()) return;
  // Read the matrix even when the count is unchanged: the read is what lets
  // the transform tell of its next change.
  const Matrix4x4& world = transform()->localToWorldMatrix();
  uint32_t change = TransformInternal::ChangeCount(*transform());
  if (change != syncedChange_) {
    Physics::World().SetTransform(id_, world);
    syncedChange_ = change;
  }
  int layer = gameObject()->layer();
  if (layer != syncedLayer_) {
    Physics::World().SetLayer(id_, layer);
    syncedLayer_ = layer;
  }
}

Bounds Collider::bounds() const {
  ColliderShape s = BuildShape();
  Bounds local;
  if (s.type == ColliderShapeType::Box) local = Bounds(s.center, s.size);
  else if (s.type == ColliderShapeType::Sphere) local = Bounds(s.center, Vector3(s.radius * 2));
  else if (!s.positions.empty()) {
    // Starts at the first vertex so that the origin is not drawn in: vertices at x 2 and 5 span 2
    // to 5, not 0 to 5.
    local = Bounds(s.positions[0], Vector3(0));
    for (auto& p : s.positions) local.Encapsulate(p);
  }
  return local.Transformed(transform()->localToWorldMatrix());
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  v.Field("center", center);
  v.Field("size", size);
}
ColliderShape BoxCollider::BuildShape() const { return ColliderShape::Box(center, size); }

void SphereCollider::VisitFields(FieldVisitor& v) {
  v.Field("center", center);
  v.Field("radius", radius);
}
ColliderShape SphereCollider::BuildShape() const { return ColliderShape::Sphere(center, radius); }

void MeshCollider::VisitFields(FieldVisitor& v) { v.Field("sharedMesh", sharedMesh); }

ColliderShape MeshCollider::BuildShape() const {
  std::shared_ptr<Mesh> mesh = sharedMesh;
  if (!mesh)
    if (auto* f = gameObject()->GetComponent<MeshFilter>()) mesh = f->sharedMesh();
  if (!mesh) {
    Log::Warning("MeshCollider on " + gameObject()->name() + ": no mesh; the collider is empty");
    return ColliderShape::Mesh({}, {});
  }
  std::vector<uint32_t> idx;
  idx.reserve(mesh->triangles().size());
  for (int i : mesh->triangles()) idx.push_back(static_cast<uint32_t>(i));
  // The path serves as the sharing key, so colliders whose meshes have the same path share one
  // copy of the geometry.
  return ColliderShape::Mesh(mesh->vertices(), idx, mesh->path().empty() ? std::string() : mesh->path());
}

}  // namespace engine
