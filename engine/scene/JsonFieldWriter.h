#pragma once
// JsonFieldWriter: writes a component's fields (its VisitFields table, see
// Field.h) as the "fields" record of a scene file, in the shapes
// JsonFieldReader reads. Floats are written in their shortest form (0.1, not
// 0.10000000149). References to objects are named by a callback of the
// caller (SceneWriter), assets by their path. Engine-internal (scene files).
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Field.h"

namespace engine {

class JsonFieldWriter final : public FieldVisitor {
 public:
  // {"ref": ...} or null for the object a reference points at. `place` names
  // the field for messages ("Room/WallA RemovalTarget.nextColorReference").
  using RefNamer = std::function<nlohmann::ordered_json(GameObject* target, const std::string& place)>;

  // Writes named fields as members of `out` (made a record), unnamed ones
  // (array elements) as `out` itself.
  JsonFieldWriter(nlohmann::ordered_json& out, const RefNamer& namer, std::string place);

  void Visit(const char* name, bool& v) override;
  void Visit(const char* name, int32_t& v) override;
  void Visit(const char* name, float& v) override;
  void Visit(const char* name, std::string& v) override;
  void Visit(const char* name, Vector2& v) override;
  void Visit(const char* name, Vector3& v) override;
  void Visit(const char* name, Vector4& v) override;
  void Visit(const char* name, Quaternion& v) override;
  void Visit(const char* name, Color& v) override;
  void Visit(const char* name, Color32& v) override;
  void VisitEnum(const char* name, int32_t& v, const EnumInfo& info) override;
  void VisitObjectRef(const char* name, ObjectRefSlot& slot) override;
  void VisitAssetRef(const char* name, AssetRefSlot& slot) override;
  void VisitArray(const char* name, ArraySlot& slot) override;
  void VisitRecord(const char* name, RecordSlot& slot) override;

  // The double whose shortest text is the float's shortest text.
  static double Tidy(float f);
  static nlohmann::ordered_json Floats(const float* f, size_t n);

 private:
  void Put(const char* name, nlohmann::ordered_json value);
  std::string Place(const char* name) const;

  nlohmann::ordered_json& out_;
  const RefNamer& namer_;
  std::string place_;
};

}  // namespace engine
