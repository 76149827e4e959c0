#pragma once
// Transform: position, rotation and scale of a scene object, and its place in
// the hierarchy. Every GameObject has exactly one, created with it.
//
// World values are derived from the local ones and cached: a write marks the
// subtree dirty, a read recomputes lazily, so reading a position many times a
// frame costs one matrix product at most. Conventions: see engine/core/Math.h.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class TransformWatcher;  // engine/scene/internal/TransformWatcher.h

class Transform final : public Component {
  QUINDLE_COMPONENT(Transform)
 public:
  // World space.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const;  // degrees, each in [0, 360)
  void SetEulerAngles(const Vector3& degrees);
  // Approximate world scale (the scales along the hierarchy multiplied).
  Vector3 lossyScale() const;

  // Local space (relative to the parent).
  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& degrees);
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const;  // rotation * (0, 0, 1)
  Vector3 up() const;
  Vector3 right() const;

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const;  // rotation only
  Vector3 InverseTransformDirection(const Vector3& d) const;
  Vector3 TransformVector(const Vector3& v) const;  // rotation and scale

  // Hierarchy. SetParent keeps the world pose when worldPositionStays.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children().size()); }
  // nullptr (and a log line) for an index out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const {
    if (childHoles_) CompactChildren();
    return children_;
  }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  // True when this is `other` or lies below it.
  bool IsChildOf(const Transform* other) const;
  Transform* root();
  // Finds a descendant by a path of names, "A/B/C".
  Transform* Find(const std::string& path) const;

 private:
  // The engine's side: engine/scene/internal/TransformInternal.h.
  friend struct TransformInternal;
  void DetachChild(Transform* child);
  void AttachChild(Transform* child, int index = -1);
  void MarkDirty();
  void AddWatcher(TransformWatcher* w);
  void RemoveWatcher(TransformWatcher* w);
  void NotifyWatchers();

  Vector3 localPosition_{0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1};
  Transform* parent_ = nullptr;
  // A child taken out leaves nullptr (one store, however many siblings) until
  // the list is next read; each child knows its place in its parent's list.
  mutable std::vector<Transform*> children_;
  mutable size_t childHoles_ = 0;
  size_t siblingSlot_ = kNoSlot;
  void CompactChildren() const;
  mutable Matrix4x4 world_{1.0f};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
  mutable bool dirty_ = true;
  uint32_t changeCount_ = 1;
  std::vector<TransformWatcher*> watchers_;
  void Recompute() const;
};

}  // namespace engine
