#pragma once
// JsonFieldReader: fills a component's fields (its VisitFields table, see
// Field.h) from the "fields" record of a scene or template file.
//
// A file is read in two passes over the same table. The values pass sets
// plain values, enums, assets and the sizes of arrays, and reports members
// that no field takes. The references pass, once every object of the file
// exists, points object, transform and component references at their
// targets. A member with a bad value gets one error line (SceneFileLog) and
// the field keeps what it had, so a field left out or written wrongly keeps
// its construction default. Engine-internal (scene files).
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Field.h"

namespace engine {

class AssetDatabase;
class ObjectRefScope;
class SceneFileLog;

class JsonFieldReader final : public FieldVisitor {
 public:
  // An array field holds at most this many elements (the shipped ones a few
  // dozen): each makes an element of the field's type, whatever its size.
  // A longer one is refused with one line and the field keeps its value.
  static constexpr size_t kMaxArrayLength = 10'000;

  enum class Pass { Values, References };
  struct Context {
    SceneFileLog* log = nullptr;
    AssetDatabase* assets = nullptr;        // values pass
    const ObjectRefScope* scope = nullptr;  // references pass
    std::string ownerType;                  // "RemovalTarget", for messages
    // A menu scene of the game's own (SceneLoader::DeclareMenuScene): it may
    // bind the menu-only operations (Operations.h).
    bool menuScene = false;
  };

  // Reads the members of `record` (a JSON object), found at `pointer`.
  JsonFieldReader(const nlohmann::json& record, std::string pointer, Pass pass, const Context& ctx);
  // Values pass: one error line for each member no field asked for.
  void ReportUnknownFields();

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
  // A bound UI call: its members in the values pass, its target and its
  // operation in the references pass (PersistentCall.h).
  void VisitCall(const char* name, PersistentCall& call) override;

  // Value parsers shared with the object records; false on a wrong shape.
  // False also when a number is beyond the range of a float (it would be
  // read as an infinity).
  static bool ReadFloats(const nlohmann::json& j, float* out, size_t n);
  // "1e+39 is beyond the range of a float" for a number, or the first such
  // number of an array; empty when there is none.
  static std::string BeyondFloat(const nlohmann::json& j);
  // [x, y, z] Euler degrees or [x, y, z, w].
  static bool ReadRotation(const nlohmann::json& j, Quaternion& out);
  // [r, g, b], [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA".
  static bool ReadColor(const nlohmann::json& j, Color& out);
  static bool ReadColor32(const nlohmann::json& j, Color32& out);

 private:
  struct ElementTag {};
  JsonFieldReader(ElementTag, const nlohmann::json& element, std::string pointer, Pass pass, const Context& ctx);
  // The member `name` (or the element itself when name is nullptr), and its
  // pointer; nullptr when the file leaves it out.
  const nlohmann::json* Take(const char* name, std::string& pointer);
  bool Values() const { return pass_ == Pass::Values; }
  void Wrong(const std::string& pointer, const std::string& expected, const nlohmann::json& found);
  // Wrong for a value read as floats: says so when a number is too large.
  void WrongFloats(const std::string& pointer, const std::string& expected, const nlohmann::json& found);
  void BindCall(PersistentCall& call, const nlohmann::json& record, const std::string& pointer);

  const nlohmann::json* record_ = nullptr;
  const nlohmann::json* element_ = nullptr;
  std::string pointer_;
  Pass pass_;
  const Context& ctx_;
  std::set<std::string> seen_;
};

}  // namespace engine
