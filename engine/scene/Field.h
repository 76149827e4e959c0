#pragma once
// The field table: how a component declares its editor-set fields, once.
//
// A component overrides VisitFields and names each field with its code name:
//
//   void RemovalTarget::VisitFields(FieldVisitor& v) {
//     v.Field("receiverGroups", receiverGroups);
//     v.Field("timeBetweenChecks", timeBetweenChecks);
//   }
//
// The scene loader, the scene writer and the tools walk components through
// this one table. A field the file leaves out keeps its construction default.
// Supported field types: bool, int32_t, float, std::string, Vector2/3/4,
// Quaternion, Color, Color32, enums (stored by name when EnumNames<E> is
// specialised, else as an integer), Handle<GameObject>, Handle<Transform>,
// Handle<any component>, std::shared_ptr<any asset>, std::vector of any of
// these, and records: plain structs with their own VisitFields member. UI
// calls bound in the files (PersistentCall, and UIEvent's list of them) are
// fields too: see PersistentCall.h.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/LoopType.h"
#include "engine/scene/PersistentCall.h"

namespace engine {

class Asset;
class GameObject;
class Transform;
class Component;
class FieldVisitor;

// Names of an enum's values for the scene files; specialise per enum:
//   template <> struct EnumNames<TargetMode> {
//     static constexpr std::pair<int, const char*> values[] = {{0, "Transform"}, {1, "Position"}};
//   };
template <class E>
struct EnumNames;

// The tween service's enums are named here, beside the template, rather than
// in a header of their own: a component that declares an ease or a loop type
// field must see these names wherever its field table is compiled, or one
// translation unit reads them as integers and another by name (and the linker
// keeps whichever it meets first).
template <>
struct EnumNames<Ease> {
  static constexpr std::pair<int, const char*> values[] = {
      {static_cast<int>(Ease::Linear), "Linear"},         {static_cast<int>(Ease::InSine), "InSine"},
      {static_cast<int>(Ease::OutSine), "OutSine"},       {static_cast<int>(Ease::InOutSine), "InOutSine"},
      {static_cast<int>(Ease::InQuad), "InQuad"},         {static_cast<int>(Ease::OutQuad), "OutQuad"},
      {static_cast<int>(Ease::InOutQuad), "InOutQuad"},   {static_cast<int>(Ease::InCubic), "InCubic"},
      {static_cast<int>(Ease::OutCubic), "OutCubic"},     {static_cast<int>(Ease::InOutCubic), "InOutCubic"},
      {static_cast<int>(Ease::InExpo), "InExpo"},         {static_cast<int>(Ease::OutExpo), "OutExpo"},
      {static_cast<int>(Ease::InOutExpo), "InOutExpo"},   {static_cast<int>(Ease::InElastic), "InElastic"},
      {static_cast<int>(Ease::OutElastic), "OutElastic"}, {static_cast<int>(Ease::InOutElastic), "InOutElastic"},
      {static_cast<int>(Ease::Flash), "Flash"},
  };
};

template <>
struct EnumNames<LoopType> {
  static constexpr std::pair<int, const char*> values[] = {
      {static_cast<int>(LoopType::Restart), "Restart"},
      {static_cast<int>(LoopType::Yoyo), "Yoyo"},
  };
};

struct EnumInfo {
  const std::pair<int, const char*>* values = nullptr;
  size_t count = 0;
};

// A reference to a scene object, a transform or a component.
class ObjectRefSlot {
 public:
  virtual ~ObjectRefSlot() = default;
  // The scene object the reference points at (for a component: its object).
  virtual GameObject* GetObject() const = 0;
  // Points the reference at `go` (for a component field: at go's component of
  // the field's type). False when `go` has no such component.
  virtual bool SetFromObject(GameObject* go) = 0;
  virtual void Clear() = 0;
  // "GameObject", "Transform" or the component's type name, for messages.
  virtual const char* TargetKind() const = 0;
};

// A reference to an asset (material, mesh, shader, texture, clip, template).
class AssetRefSlot {
 public:
  virtual ~AssetRefSlot() = default;
  virtual std::shared_ptr<Asset> Get() const = 0;
  // False when the asset is of another type than the field's.
  virtual bool Set(std::shared_ptr<Asset> asset) = 0;
  virtual std::type_index AssetType() const = 0;
};

class ArraySlot {
 public:
  virtual ~ArraySlot() = default;
  virtual size_t Size() const = 0;
  virtual void Resize(size_t n) = 0;
  // Visits element i as an unnamed field (name nullptr).
  virtual void VisitElement(FieldVisitor& v, size_t i) = 0;
};

class RecordSlot {
 public:
  virtual ~RecordSlot() = default;
  virtual void VisitFields(FieldVisitor& v) = 0;
};

template <class T>
concept FieldRecord = requires(T t, FieldVisitor& v) {
  t.VisitFields(v);
}
&&!std::is_base_of_v<Component, T>;

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};

// The kind of object a reference field points at, for messages. Defined
// here, beside its users, so that every file that instantiates a reference
// slot sees it (an undefined template is a link error on some compilers).
template <class T>
const char* RefKindName() {
  if constexpr (std::is_same_v<T, GameObject>) return "GameObject";
  else if constexpr (std::is_same_v<T, Transform>) return "Transform";
  else if constexpr (requires { T::kTypeName; }) return T::kTypeName;
  else return "Component";
}

// A type that holds a list of persistent calls (UIEvent): stored in the files
// as that list.
template <class T>
concept PersistentCallList = requires(T t) {
  { t.persistentCalls } -> std::same_as<std::vector<PersistentCall>&>;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  // `name` is the field's code name; nullptr for array elements.
  virtual void Visit(const char* name, bool& v) = 0;
  virtual void Visit(const char* name, int32_t& v) = 0;
  virtual void Visit(const char* name, float& v) = 0;
  virtual void Visit(const char* name, std::string& v) = 0;
  virtual void Visit(const char* name, Vector2& v) = 0;
  virtual void Visit(const char* name, Vector3& v) = 0;
  virtual void Visit(const char* name, Vector4& v) = 0;
  virtual void Visit(const char* name, Quaternion& v) = 0;
  virtual void Visit(const char* name, Color& v) = 0;
  virtual void Visit(const char* name, Color32& v) = 0;
  virtual void VisitEnum(const char* name, int32_t& v, const EnumInfo& info) = 0;
  virtual void VisitObjectRef(const char* name, ObjectRefSlot& slot) = 0;
  virtual void VisitAssetRef(const char* name, AssetRefSlot& slot) = 0;
  virtual void VisitArray(const char* name, ArraySlot& slot) = 0;
  virtual void VisitRecord(const char* name, RecordSlot& slot) = 0;
  // A bound UI call. By default it is visited as the record of its members
  // (PersistentCall::VisitFields); the scene loader reads and resolves it
  // itself.
  virtual void VisitCall(const char* name, PersistentCall& call);

  template <class T>
  void Field(const char* name, T& value);
};

// ---- slot implementations --------------------------------------------------

template <class T>
class HandleRefSlot final : public ObjectRefSlot {
 public:
  explicit HandleRefSlot(Handle<T>& h) : h_(h) {}
  GameObject* GetObject() const override;
  bool SetFromObject(GameObject* go) override;
  void Clear() override { h_.Reset(); }
  const char* TargetKind() const override { return RefKindName<T>(); }

 private:
  Handle<T>& h_;
};

template <class T>
class SharedAssetSlot final : public AssetRefSlot {
 public:
  explicit SharedAssetSlot(std::shared_ptr<T>& p) : p_(p) {}
  std::shared_ptr<Asset> Get() const override { return std::static_pointer_cast<Asset>(p_); }
  bool Set(std::shared_ptr<Asset> a) override {
    if (!a) {
      p_.reset();
      return true;
    }
    auto t = std::dynamic_pointer_cast<T>(a);
    if (!t) return false;
    p_ = std::move(t);
    return true;
  }
  std::type_index AssetType() const override { return typeid(T); }

 private:
  std::shared_ptr<T>& p_;
};

template <class T>
class VectorSlot final : public ArraySlot {
 public:
  explicit VectorSlot(std::vector<T>& v) : v_(v) {}
  size_t Size() const override { return v_.size(); }
  void Resize(size_t n) override { v_.resize(n); }
  void VisitElement(FieldVisitor& vis, size_t i) override {
    if constexpr (std::is_same_v<T, bool>) {
      bool b = v_[i];
      vis.Field(nullptr, b);
      v_[i] = b;
    } else {
      vis.Field(nullptr, v_[i]);
    }
  }

 private:
  std::vector<T>& v_;
};

template <class T>
class RecordRefSlot final : public RecordSlot {
 public:
  explicit RecordRefSlot(T& r) : r_(r) {}
  void VisitFields(FieldVisitor& v) override { r_.VisitFields(v); }

 private:
  T& r_;
};

template <class T>
void FieldVisitor::Field(const char* name, T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> ||
                std::is_same_v<T, Color32>) {
    Visit(name, value);
  } else if constexpr (std::is_enum_v<T>) {
    int32_t i = static_cast<int32_t>(value);
    EnumInfo info;
    if constexpr (requires { EnumNames<T>::values; }) {
      info.values = EnumNames<T>::values;
      info.count = std::size(EnumNames<T>::values);
    }
    VisitEnum(name, i, info);
    value = static_cast<T>(i);
  } else if constexpr (IsHandle<T>::value) {
    HandleRefSlot<typename IsHandle<T>::Target> slot(value);
    VisitObjectRef(name, slot);
  } else if constexpr (IsSharedPtr<T>::value) {
    SharedAssetSlot<typename IsSharedPtr<T>::Target> slot(value);
    VisitAssetRef(name, slot);
  } else if constexpr (std::is_same_v<T, PersistentCall>) {
    VisitCall(name, value);
  } else if constexpr (PersistentCallList<T>) {
    VectorSlot<PersistentCall> slot(value.persistentCalls);
    VisitArray(name, slot);
  } else if constexpr (IsVector<T>::value) {
    VectorSlot<typename IsVector<T>::Element> slot(value);
    VisitArray(name, slot);
  } else if constexpr (FieldRecord<T>) {
    RecordRefSlot<T> slot(value);
    VisitRecord(name, slot);
  } else {
    static_assert(sizeof(T) == 0, "unsupported field type");
  }
}

}  // namespace engine
