/*
 * Keeps the local pose as the source and derives the world matrix and rotation from it on demand.
 * A setter marks the transform and its descendants dirty; the next read of a world value
 * recomputes it, asking the parent first, up to the nearest clean ancestor. World setters convert
 * to local values through the parent. A removed child may leave a null hole in children_ until
 * CompactChildren closes it, and siblingSlot_ holds a child's place there.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"
#include "engine/scene/internal/TransformWatcher.h"

namespace engine {

// Below a dirty transform every descendant is dirty too, because a child's Recompute reads its
// parent and so cleans it first. Changes between two reads count once: two SetLocalPosition calls
// on a clean transform raise changeCount_ by one and notify watchers once.
void Transform::MarkDirty() {
  if (dirty_) {
    // Children are dirty already whenever this is (invariant kept below).
    return;
  }
  dirty_ = true;
  ++changeCount_;
  // Runs before the children are marked, so a watcher that reads a descendant's world values here
  // can get the old ones.
  NotifyWatchers();
  for (Transform* c : children_)
    if (c) c->MarkDirty();
}

void Transform::AddWatcher(TransformWatcher* w) {
  if (std::find(watchers_.begin(), watchers_.end(), w) == watchers_.end()) watchers_.push_back(w);
}

void Transform::RemoveWatcher(TransformWatcher* w) {
  watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), w), watchers_.end());
}

// The list is walked in place, so a watcher must not add or remove watchers on this transform
// during the call.
void Transform::NotifyWatchers() {
  for (TransformWatcher* w : watchers_) w->TransformChanged(this);
}

void Transform::Recompute() const {
  Matrix4x4 local = Vec::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    world_ = parent_->localToWorldMatrix() * local;
    // Rotation is carried beside the matrix because the matrix also holds scale; normalizing keeps
    // rounding errors from growing down a deep chain.
    worldRotation_ = Rotation::Normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  if (dirty_) Recompute();
  return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const { return Vector3(localToWorldMatrix()[3]); }

void Transform::SetPosition(const Vector3& p) {
  if (parent_) SetLocalPosition(parent_->InverseTransformPoint(p));
  else SetLocalPosition(p);
}

Quaternion Transform::rotation() const {
  if (dirty_) Recompute();
  return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
  if (parent_) SetLocalRotation(Rotation::Normalize(glm::inverse(parent_->rotation()) * q));
  else SetLocalRotation(q);
}

Vector3 Transform::eulerAngles() const { return Rotation::EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(Rotation::Euler(d)); }

// Multiplies axis by axis and ignores rotation, so it is only approximate when rotations mix
// unequal scales. Local 2 under 3 under 0.5 gives 3.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = Rotation::Normalize(q);
  MarkDirty();
}

Vector3 Transform::localEulerAngles() const { return Rotation::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vector3& d) { SetLocalRotation(Rotation::Euler(d)); }

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::forward() const { return Rotation::Forward(rotation()); }
Vector3 Transform::up() const { return Rotation::Up(rotation()); }
Vector3 Transform::right() const { return Rotation::Right(rotation()); }

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vec::MultiplyPoint3x4(localToWorldMatrix(), p); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Vec::MultiplyPoint3x4(worldToLocalMatrix(), p);
}
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
Vector3 Transform::TransformVector(const Vector3& v) const { return Vec::MultiplyVector(localToWorldMatrix(), v); }

// Removal from the middle leaves a hole, so the other children's slots stay valid and nothing is
// shifted.
void Transform::DetachChild(Transform* child) {
  size_t at = child->siblingSlot_;
  if (at >= children_.size() || children_[at] != child) {
    // Not where it says (the slots are kept, so only for safety): search.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    at = static_cast<size_t>(it - children_.begin());
  }
  child->siblingSlot_ = kNoSlot;
  if (at + 1 == children_.size()) {
    children_.pop_back();  // destruction takes children last first
  } else {
    children_[at] = nullptr;
    ++childHoles_;
  }
}

// Order is kept: in [A, null, B], B moves from slot 2 to 1 and the size becomes 2. out never
// passes i, so no unread entry is overwritten.
void Transform::CompactChildren() const {
  size_t out = 0;
  for (size_t i = 0; i < children_.size(); ++i)
    if (Transform* c = children_[i]) {
      c->siblingSlot_ = out;
      children_[out++] = c;
    }
  children_.resize(out);
  childHoles_ = 0;
}

void Transform::AttachChild(Transform* child, int index) {
  if (index >= 0 && childHoles_) CompactChildren();  // the index counts children, not holes
  if (index < 0 || index >= static_cast<int>(children_.size())) {
    child->siblingSlot_ = children_.size();
    children_.push_back(child);
    return;
  }
  children_.insert(children_.begin() + index, child);
  // Needs no null check: an index of 0 or more had the holes closed above.
  for (size_t i = static_cast<size_t>(index); i < children_.size(); ++i) children_[i]->siblingSlot_ = i;
}

// A transform counts as its own child here, so SetParent also refuses to parent an object to
// itself.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (GameObjectInternal::Destroyed(*gameObject()) ||
      (newParent && GameObjectInternal::Destroyed(*newParent->gameObject()))) {
    // A destroyed parent is freed at the end of the frame and would leave
    // this transform pointing at it.
    Log::Error("Transform.SetParent: " + gameObject()->name() + " or its new parent is destroyed; not reparented");
    return;
  }
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("Transform.SetParent: " + gameObject()->name() + " cannot be parented under its own descendant " +
               newParent->gameObject()->name());
    return;
  }
  // The world pose and active state are taken while the old parent is still linked; later they
  // would come from the new one.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  GameObject* go = gameObject();
  bool wasActive = go->activeInHierarchy();
  Scene* oldScene = go->scene();
  // An object is listed either among its parent's children or among its scene's roots, so the old
  // entry goes before the new one is made.
  if (parent_) parent_->DetachChild(this);
  else if (oldScene) SceneInternal::RemoveRoot(*oldScene, go);
  parent_ = newParent;
  if (parent_) {
    parent_->AttachChild(this);
    Scene* newScene = parent_->gameObject()->scene();
    if (newScene != oldScene) GameObjectInternal::MoveToScene(*go, newScene);
  } else if (oldScene) {
    SceneInternal::AddRoot(*oldScene, go);
  }
  dirty_ = false;  // force the walk below
  MarkDirty();
  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(wp);
      localRotation_ = Rotation::Normalize(glm::inverse(parent_->rotation()) * wr);
      // Divides the parent's scale out per axis: world 6 under 3 gives local 2. Under a parent
      // axis of 0 the local scale takes the world value, 6.
      Vector3 ps = parent_->lossyScale();
      localScale_ =
          Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
    // The transform may still be dirty from the first MarkDirty, and a second would then return at
    // once. Clearing the flag lets changeCount_ and the watchers follow the final pose too; the
    // call must come right after, or the old world_ would be served.
    dirty_ = false;
    MarkDirty();
  }
  GameObjectInternal::UpdateActiveInHierarchy(*go, wasActive);
}

Transform* Transform::GetChild(int index) const {
  const std::vector<Transform*>& kids = children();
  if (index < 0 || index >= static_cast<int>(kids.size())) {
    Log::Error("Transform.GetChild: index " + std::to_string(index) + " out of range on " + gameObject()->name());
    return nullptr;
  }
  return kids[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* list = nullptr;
  std::vector<Transform*> roots;
  if (parent_) list = &parent_->children();
  else if (gameObject()->scene()) {
    for (GameObject* r : gameObject()->scene()->rootObjects()) roots.push_back(r->transform());
    list = &roots;
  }
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

// The index counts the list without this object: moving A to 1 in A, B, C gives B, A, C. Negatives
// are raised to 0 because AttachChild takes them as append.
void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    parent_->DetachChild(this);
    parent_->AttachChild(this, std::max(0, index));
  } else if (Scene* s = gameObject()->scene()) {
    SceneInternal::RemoveRoot(*s, gameObject());
    SceneInternal::AddRoot(*s, gameObject(), std::max(0, index));
  }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// Goes down one level per part: Arm/Hand looks for Arm among the children, then from position 4
// for Hand below it. The first child with a matching name is followed for good, so a second Arm is
// not searched.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  // The equal case lets an empty path or a trailing slash through as an empty part, which matches
  // only a child with an empty name.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (Transform* c : cur->children())
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

}  // namespace engine
