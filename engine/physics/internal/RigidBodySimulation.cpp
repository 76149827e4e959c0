/*
 * Mirrors a table of colliders, indexed by slot, into a Bullet dynamics world and reports back
 * where the simulation moved them. A collider without a body becomes a plain collision object, one
 * with a body a rigid body, kinematic or dynamic. Rebuild makes the Bullet objects from the
 * settings kept in an Entry, so changes that alter the shape or the kind of object edit those
 * settings and rebuild, while the other setters write to the live object. Insert and Extract keep
 * `inWorld` true to what the world holds. StepOnce then advances the world and hands the new
 * matrices of moving bodies to its callback.
 */
#include "engine/physics/internal/RigidBodySimulation.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics/internal/TransformParts.h"

namespace engine::physics_internal {

// The Bullet objects point at one another without owning: object to motion and shape, an offset
// shape to inner. Members are destroyed last to first, so this declaration order frees the users
// before what they use.
struct RigidBodySimulation::Entry {
  SimulationShape source;
  TransformParts parts;
  bool enabled = true;
  bool hasBody = false;
  RigidBodyDesc desc;
  glm::vec3 builtScale{0.0f};
  std::unique_ptr<btCollisionShape> inner;  // the primitive inside `shape` when offset
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when hasBody
  bool inWorld = false;

  // What is in the world now, which during Rebuild may lag behind hasBody.
  btRigidBody* Body() const { return object ? btRigidBody::upcast(object.get()) : nullptr; }
  // Read from the settings, not the Bullet object, so Rebuild can pick shape and mass before the
  // new body exists.
  bool IsDynamic() const { return hasBody && !desc.isKinematic && desc.mass > 0.0f; }
};

namespace {

btVector3 ToBullet(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }

// Carries no scale, which a Bullet transform cannot hold; Rebuild puts it into the shape instead.
btTransform ToBullet(const TransformParts& parts) {
  return btTransform(btQuaternion(parts.rotation.x, parts.rotation.y, parts.rotation.z, parts.rotation.w),
                     ToBullet(parts.position));
}

}  // namespace

// The world keeps raw pointers to the four helpers, so they have to be made before it and outlive
// it.
RigidBodySimulation::RigidBodySimulation()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get())) {
  world_->setGravity(btVector3(0.0f, -9.81f, 0.0f));
}

// Objects leave the world while both still exist, so neither is left pointing at a freed other,
// whichever member goes first.
RigidBodySimulation::~RigidBodySimulation() {
  for (auto& entry : entries_)
    if (entry) Extract(*entry);
}

// Built unscaled on first request and then shared by the static colliders of that mesh; Rebuild
// wraps it in a shape that adds the collider's own scale.
btBvhTriangleMeshShape* RigidBodySimulation::StaticMeshShape(const std::shared_ptr<const TriangleMesh>& mesh) {
  auto& entry = meshShapes_[mesh.get()];
  if (!entry) {
    entry = BulletMeshShape::Make(mesh);
  }
  return entry->shape.get();
}

void RigidBodySimulation::Insert(Entry& entry) {
  if (entry.inWorld || !entry.enabled || !entry.object) return;
  // Bullet chooses the collision groups of a rigid body itself. A plain collider is put in the
  // static group by hand and masked against it, so two static colliders are never paired.
  if (btRigidBody* body = entry.Body()) world_->addRigidBody(body);
  else
    world_->addCollisionObject(entry.object.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  entry.inWorld = true;
}

// Has to run before `object` is reset or replaced, as the object's own type decides which removal
// call fits.
void RigidBodySimulation::Extract(Entry& entry) {
  if (!entry.inWorld) return;
  if (btRigidBody* body = entry.Body()) world_->removeRigidBody(body);
  else world_->removeCollisionObject(entry.object.get());
  entry.inWorld = false;
}

// Makes the Bullet shape and object of an entry from its source shape, scale
// and body settings; velocities of a body survive.
void RigidBodySimulation::Rebuild(Entry& entry) {
  // Read before the old body is destroyed below; they stay zero when there was none.
  btVector3 linear(0, 0, 0), angular(0, 0, 0);
  if (btRigidBody* old = entry.Body()) {
    linear = old->getLinearVelocity();
    angular = old->getAngularVelocity();
  }
  Extract(entry);
  // Users go first, then what they point at.
  entry.object.reset();
  entry.motion.reset();
  entry.shape.reset();
  entry.inner.reset();

  const glm::vec3 scale = glm::abs(entry.parts.scale);
  // Kept with its signs, since SetTransform compares against it to tell whether the shape still
  // fits.
  entry.builtScale = entry.parts.scale;
  const SimulationShape& source = entry.source;
  const glm::vec3 offset = source.center * scale;
  std::unique_ptr<btCollisionShape> primitive;
  switch (source.type) {
    case ColliderShapeType::Box:
      // Bullet takes half extents: size 2 at scale 3 gives 3. The floor keeps a flat box from
      // having zero thickness.
      primitive =
          std::make_unique<btBoxShape>(ToBullet(glm::max(glm::abs(source.size) * scale * 0.5f, glm::vec3(1e-4f))));
      break;
    case ColliderShapeType::Sphere:
      // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives
      // 1.5.
      primitive = std::make_unique<btSphereShape>(
          std::max(std::abs(source.radius) * std::max({scale.x, scale.y, scale.z}), 1e-4f));
      break;
    case ColliderShapeType::Mesh:
      if (source.mesh->positions.empty() || source.mesh->TriangleCount() == 0) {
        primitive = std::make_unique<btEmptyShape>();
      } else if (entry.IsDynamic()) {
        auto hull = std::make_unique<btConvexHullShape>();
        // False puts off the bounding box update, done once after the loop instead of per point.
        for (const glm::vec3& p : source.mesh->positions) hull->addPoint(ToBullet(p * entry.parts.scale), false);
        hull->recalcLocalAabb();
        primitive = std::move(hull);
      } else {
        primitive =
            std::make_unique<btScaledBvhTriangleMeshShape>(StaticMeshShape(source.mesh), ToBullet(entry.parts.scale));
      }
      break;
  }
  // Bullet centres these primitives on the origin, so an offset one becomes the child of a
  // compound. The compound does not own its child, hence `inner`.
  if (source.type != ColliderShapeType::Mesh && glm::length(offset) > 0.0f) {
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBullet(offset)), primitive.get());
    entry.inner = std::move(primitive);
    entry.shape = std::move(compound);
  } else {
    entry.shape = std::move(primitive);
  }

  const btTransform start = ToBullet(entry.parts);
  if (!entry.hasBody) {
    entry.object = std::make_unique<btCollisionObject>();
    entry.object->setCollisionShape(entry.shape.get());
    entry.object->setWorldTransform(start);
    entry.object->setFriction(0.6f);
  } else {
    const RigidBodyDesc& desc = entry.desc;
    const bool dynamic = entry.IsDynamic();
    btVector3 inertia(0, 0, 0);
    if (dynamic) entry.shape->calculateLocalInertia(desc.mass, inertia);
    entry.motion = std::make_unique<btDefaultMotionState>(start);
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? desc.mass : 0.0f, entry.motion.get(), entry.shape.get(),
                                                  inertia);
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = desc.linearDamping;
    info.m_angularDamping = desc.angularDamping;
    auto body = std::make_unique<btRigidBody>(info);
    if (!dynamic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // A kinematic body must not fall asleep, or contacts could miss its next move.
      body->setActivationState(DISABLE_DEACTIVATION);
    } else {
      body->setLinearVelocity(linear);
      body->setAngularVelocity(desc.freezeRotation ? btVector3(0, 0, 0) : angular);
    }
    if (desc.freezeRotation) body->setAngularFactor(0.0f);
    if (!desc.useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    entry.object = std::move(body);
  }
  Insert(entry);
  // Bullet hands the world's gravity to a body as it is added, unless the
  // body opted out; the opt-out still needs its own gravity cleared.
  if (btRigidBody* body = entry.Body(); body && !entry.desc.useGravity) body->setGravity(btVector3(0, 0, 0));
}

void RigidBodySimulation::AddCollider(uint32_t slot, const SimulationShape& shape, const glm::mat4& transform,
                                      bool enabled) {
  // Slot 5 in an empty table makes six entries, the first five null. The slot given must be free,
  // as only RemoveCollider takes an old object out of the world.
  if (slot >= entries_.size()) entries_.resize(slot + 1);
  auto entry = std::make_unique<Entry>();
  entry->source = shape;
  entry->parts = TransformParts::FromMatrix(transform);
  entry->enabled = enabled;
  Rebuild(*entry);
  entries_[slot] = std::move(entry);
}

void RigidBodySimulation::RemoveCollider(uint32_t slot) {
  if (slot >= entries_.size() || !entries_[slot]) return;
  Extract(*entries_[slot]);
  entries_[slot].reset();
}

void RigidBodySimulation::SetTransform(uint32_t slot, const glm::mat4& transform) {
  Entry& entry = *entries_[slot];
  entry.parts = TransformParts::FromMatrix(transform);
  // Scale is built into the shape, so only a change of scale costs a rebuild; position and
  // rotation are written in place.
  if (glm::length(entry.parts.scale - entry.builtScale) > 1e-6f) {
    Rebuild(entry);
    return;
  }
  const btTransform t = ToBullet(entry.parts);
  entry.object->setWorldTransform(t);
  // Bullet reads a kinematic body's place from its motion state at each step, so setting the
  // object alone would be undone.
  if (entry.motion) entry.motion->setWorldTransform(t);
  if (btRigidBody* body = entry.Body()) body->activate(true);
  if (entry.inWorld) world_->updateSingleAabb(entry.object.get());
}

// The object stays built while disabled and still takes transforms, so enabling puts it back at
// its current place.
void RigidBodySimulation::SetEnabled(uint32_t slot, bool enabled) {
  Entry& entry = *entries_[slot];
  entry.enabled = enabled;
  if (enabled) Insert(entry);
  else Extract(entry);
}

void RigidBodySimulation::AddBody(uint32_t slot, const RigidBodyDesc& desc) {
  Entry& entry = *entries_[slot];
  entry.hasBody = true;
  entry.desc = desc;
  // Without mass a body cannot be dynamic. SetKinematic(false) later gives such a body mass 1.
  if (entry.desc.mass <= 0.0f) entry.desc.isKinematic = true;
  Rebuild(entry);
}

void RigidBodySimulation::RemoveBody(uint32_t slot) {
  Entry& entry = *entries_[slot];
  if (!entry.hasBody) return;
  Extract(entry);
  entry.object.reset();
  entry.hasBody = false;
  Rebuild(entry);
}

bool RigidBodySimulation::HasBody(uint32_t slot) const {
  return slot < entries_.size() && entries_[slot] && entries_[slot]->hasBody;
}

void RigidBodySimulation::SetKinematic(uint32_t slot, bool isKinematic) {
  Entry& entry = *entries_[slot];
  if (!entry.hasBody || entry.desc.isKinematic == isKinematic) return;
  if (!isKinematic && entry.desc.mass <= 0.0f) entry.desc.mass = 1.0f;
  entry.desc.isKinematic = isKinematic;
  // Mass, flags and, for a mesh, the kind of shape all depend on this setting.
  Rebuild(entry);
}

void RigidBodySimulation::SetUseGravity(uint32_t slot, bool useGravity) {
  Entry& entry = *entries_[slot];
  btRigidBody* body = entry.Body();
  if (!body) return;
  entry.desc.useGravity = useGravity;
  if (useGravity) {
    // The flag decides what Bullet does when the body is next added or the world's gravity
    // changes; the call after it changes the body's gravity now.
    body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(world_->getGravity());
  } else {
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  }
  // A sleeping body would otherwise hang where it is when gravity returns.
  body->activate(true);
}

void RigidBodySimulation::SetFreezeRotation(uint32_t slot, bool freezeRotation) {
  Entry& entry = *entries_[slot];
  btRigidBody* body = entry.Body();
  if (!body) return;
  entry.desc.freezeRotation = freezeRotation;
  body->setAngularFactor(freezeRotation ? 0.0f : 1.0f);
  // The zero factor only stops new spin from impulses; spin already there has to be cleared.
  if (freezeRotation) body->setAngularVelocity(btVector3(0, 0, 0));
}

void RigidBodySimulation::SetLinearVelocity(uint32_t slot, glm::vec3 velocity) {
  btRigidBody* body = entries_[slot]->Body();
  if (!body) return;
  body->setLinearVelocity(ToBullet(velocity));
  body->activate(true);
}

glm::vec3 RigidBodySimulation::LinearVelocity(uint32_t slot) const {
  const btRigidBody* body = entries_[slot]->Body();
  if (!body) return glm::vec3(0.0f);
  const btVector3& v = body->getLinearVelocity();
  return {v.x(), v.y(), v.z()};
}

void RigidBodySimulation::SetGravity(glm::vec3 gravity) { world_->setGravity(ToBullet(gravity)); }

void RigidBodySimulation::StepOnce(float seconds, const std::function<void(uint32_t, const glm::mat4&)>& moved) {
  // No sub-steps and no interpolation: the caller runs whole fixed steps.
  world_->stepSimulation(seconds, 0, seconds);
  for (size_t slot = 0; slot < entries_.size(); ++slot) {
    Entry* entry = entries_[slot].get();
    // Sleeping bodies have not moved, and kinematic ones are placed by SetTransform, so neither is
    // reported.
    if (!entry || !entry->inWorld || !entry->IsDynamic() || !entry->object->isActive()) continue;
    const btTransform& t = entry->object->getWorldTransform();
    const btQuaternion q = t.getRotation();
    entry->parts.position = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()};
    // glm takes w first, Bullet last. The scale in `parts` is left alone, so ToMatrix puts it back
    // into the matrix.
    entry->parts.rotation = glm::quat(q.w(), q.x(), q.y(), q.z());
    moved(static_cast<uint32_t>(slot), entry->parts.ToMatrix());
  }
}

}  // namespace engine::physics_internal
