// Every UI component is known by its scene-file name and lists its fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Component.h"
#include "support/FieldNames.h"

using namespace engine;
using testfields::NameRecorder;

namespace {

// Compares whole names, so "sprite" is not found when the visitor recorded only "sprite.uvRect".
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
  // The comparison runs one way: each listed name must have been recorded, but extra recorded
  // names pass. Renaming or dropping a listed field fails here; adding one does not.
  // EventTrigger's empty list still tests creation, the type name and a visit that completes.
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Component> comp = ComponentRegistry::Create(c.type);
    // An ASSERT, because comp is dereferenced next; a type that cannot be created ends the whole
    // test, leaving the later rows unchecked.
    ASSERT_NE(comp, nullptr);
    EXPECT_STREQ(comp->TypeName(), c.type);
    NameRecorder rec;
    comp->VisitFields(rec);
    for (auto& f : c.fields) EXPECT_TRUE(Has(rec.names, f)) << f;
  }
}
