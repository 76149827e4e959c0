#pragma once
// TransformWatcher: told when a transform's world pose may have changed
// (TransformInternal::AddWatcher). Colliders use it to resync only when
// something moved.
namespace engine {

class Transform;

class TransformWatcher {
 public:
  virtual void TransformChanged(Transform* changed) = 0;

 protected:
  ~TransformWatcher() = default;
};

}  // namespace engine
