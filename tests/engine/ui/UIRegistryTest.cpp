// Every UI component is known by its scene-file name and lists its fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Component.h"

using namespace engine;

namespace {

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

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(UIRegistryTest, ComponentsAreRegisteredWithTheirFields) {
  struct {
    const char* type;
    std::vector<std::string> fields;
  } cases[] = {
      {"RectTransform", {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"}},
      {"Canvas", {"sortingOrder", "referenceResolution", "matchWidthOrHeight"}},
      {"CanvasGroup", {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}},
      {"Image", {"color", "raycastTarget", "sprite", "sprite.texturePath", "sprite.uvRect"}},
      {"Text", {"color", "text", "font", "fontSize", "alignment", "wrap"}},
      {"Button", {"interactable", "targetGraphic", "tintOnPress"}},
      {"EventSystem", {"pixelDragThreshold"}},
      {"EventTrigger", {}},
      {"TimelinePlayer",
       {"keys", "keys[].path", "keys[].property", "keys[].time", "keys[].value", "playOnAwake", "loop"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Component> comp = ComponentRegistry::Create(c.type);
    ASSERT_NE(comp, nullptr);
    EXPECT_STREQ(comp->TypeName(), c.type);
    NameRecorder rec;
    comp->VisitFields(rec);
    for (auto& f : c.fields) EXPECT_TRUE(Has(rec.names, f)) << f;
  }
}
