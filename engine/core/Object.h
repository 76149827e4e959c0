#pragma once
// Object: the base of scene objects and components (engine/scene/): a name,
// an id unique for the run and a life block. Everything refers to them
// through Handle<T> (engine/core/Handle.h), the weak handle that turns empty
// once the object is destroyed; event subscriptions and linked tweens end
// with the object the same way.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Handle.h"

namespace engine {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  // Unique for the run; never reused.
  uint64_t instanceId() const { return id_; }
  bool IsAlive() const { return life_->alive; }

 protected:
  std::string name_;

 private:
  // What watches an object's life: handles, event subscriptions, linked
  // tweens; and the scene module, which ends it (ObjectInternal).
  template <class T>
  friend class Handle;
  template <class... Args>
  friend class Event;
  friend class Tween;
  friend struct ObjectInternal;
  const std::shared_ptr<ObjectLife>& life() const { return life_; }
  void MarkDestroyed() { life_->alive = false; }

  std::shared_ptr<ObjectLife> life_;
  uint64_t id_;
};

}  // namespace engine
