#pragma once
// ObjectLife and Handle<T>: the life block of an object and the weak handle
// that watches it.
//
// An owner (every scene Object, and each event Subscription) keeps a small
// shared life block and marks it dead when it goes. A Handle keeps the block,
// not the object: once the object is destroyed the block says so and the
// handle turns empty (Get() returns nullptr, bool conversion is false), so
// code can ask "does it still exist" before using it. Handles compare and
// hash by the object's identity, also after it is gone. T is an Object
// (engine/core/Object.h), whose life block it reads. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

struct ObjectLife {
  bool alive = true;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : ptr_(p), life_(p ? p->life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& o) : ptr_(o.ptr_), life_(o.life_) {}

  // The object, or nullptr when there is none or it has been destroyed.
  T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when the handle never named anything (as opposed to naming a
  // destroyed object).
  bool IsUnset() const { return life_ == nullptr; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  template <class U>
  Handle<U> As() const {
    return Handle<U>(dynamic_cast<U*>(Get()));
  }

  bool operator==(const Handle& o) const { return life_ == o.life_; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* p) const { return Get() == p && (p != nullptr || !Get()); }

 private:
  template <class U>
  friend class Handle;
  friend class Tween;  // links a tween to the life block
  friend struct HandleHash;
  const std::shared_ptr<ObjectLife>& life() const { return life_; }

  T* ptr_ = nullptr;
  std::shared_ptr<ObjectLife> life_;
};

struct HandleHash {
  template <class T>
  size_t operator()(const Handle<T>& h) const {
    return std::hash<const void*>()(h.life().get());
  }
};

}  // namespace engine
