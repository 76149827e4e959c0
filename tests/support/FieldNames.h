#pragma once
// FieldNames: the names a component's field table declares, for tests that
// check which fields a scene file can set. Record fields come as
// "record.field", array element fields as "array[].field".
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Field.h"

namespace testfields {

using namespace engine;

// Records the names of the top-level fields and of the records' inner fields.
class NameRecorder final : public FieldVisitor {
 public:
  std::vector<std::string> names;
  void Add(const char* n) {
    if (n) names.emplace_back(prefix + n);
  }
  void Visit(const char* n, bool&) override { Add(n); }
  void Visit(const char* n, int32_t&) override { Add(n); }
  void Visit(const char* n, float&) override { Add(n); }
  void Visit(const char* n, std::string&) override { Add(n); }
  void Visit(const char* n, Vector2&) override { Add(n); }
  void Visit(const char* n, Vector3&) override { Add(n); }
  void Visit(const char* n, Vector4&) override { Add(n); }
  void Visit(const char* n, Quaternion&) override { Add(n); }
  void Visit(const char* n, Color&) override { Add(n); }
  void Visit(const char* n, Color32&) override { Add(n); }
  void VisitEnum(const char* n, int32_t&, const EnumInfo&) override { Add(n); }
  void VisitObjectRef(const char* n, ObjectRefSlot&) override { Add(n); }
  void VisitAssetRef(const char* n, AssetRefSlot&) override { Add(n); }
  void VisitArray(const char* n, ArraySlot& s) override {
    Add(n);
    std::string saved = prefix;
    prefix = prefix + n + "[].";
    s.Resize(1);
    s.VisitElement(*this, 0);
    prefix = saved;
  }
  void VisitRecord(const char* n, RecordSlot& s) override {
    std::string saved = prefix;
    if (n) {
      Add(n);
      prefix = prefix + n + ".";
    }
    s.VisitFields(*this);
    prefix = saved;
  }
  std::string prefix;
};

inline std::vector<std::string> FieldNames(Component& c) {
  NameRecorder r;
  c.VisitFields(r);
  return r.names;
}

}  // namespace testfields
