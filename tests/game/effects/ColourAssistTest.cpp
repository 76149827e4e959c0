// The colour assist: its table of gameplay colours (distinct, in hue order,
// the targets' colours and the colours they hand on), the stored switch that
// the shader table follows, and the offer asked once.
#include <gtest/gtest.h>

#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/GameStatics.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/effects/ColourAssist.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

class ColourAssistTest : public ::testing::Test {
 protected:
  ColourAssistTest() {
    GameStatics::ResetAll();
    EngineServices::Install(rt);
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Level5"));
    Preferences::Current().DeleteAll();
    shader = std::make_shared<Shader>(
        "Quindle/Flat", std::vector<Shader::Property>{{"_Color", Shader::PropertyType::Color, Vector4(1)}});
  }
  GameObject* Coloured(const std::string& name, const Color& c) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->SetSharedMesh(MeshPrimitives::Cube());
    auto material = std::make_shared<Material>(shader);
    material->SetColor("_Color", c);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    return go;
  }
  RemovalTarget* Target(const std::string& name, const Color& c, GameObject* next = nullptr) {
    auto* t = Coloured(name, c)->AddComponent<RemovalTarget>();
    if (next) t->nextColorReference = Handle<GameObject>(next);
    return t;
  }
  static Vector4 Entry(int i) { return RenderSettings::globalVectors().at("u_ColourAssist" + std::to_string(i)); }
  static float Switch() { return RenderSettings::globalFloats().at("u_ColourAssist"); }

  Runtime rt;
  std::shared_ptr<Shader> shader;
  const Color coral{0.9f, 0.4f, 0.3f, 1}, teal{0.2f, 0.6f, 0.6f, 1}, ivory{0.95f, 0.93f, 0.85f, 1},
      blue{0.3f, 0.4f, 0.9f, 1};
};

}  // namespace

TEST_F(ColourAssistTest, EveryGameplayColourGetsAPatternOfItsOwnInHueOrder) {
  // Coral hands on ivory; teal and blue are terminal; a second coral target
  // and a hidden blue one add nothing new; the floor is no gameplay colour.
  Target("A", coral, Coloured("AInner", ivory));
  Target("B", teal);
  Target("C", coral);
  Target("D", blue)->gameObject()->SetActive(false);
  Coloured("Floor", Color(0.5f, 0.45f, 0.4f, 1));
  const std::vector<Color> colours = ColourAssist::GameplayColours();
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[0], coral);
  EXPECT_EQ(colours[1], teal);
  EXPECT_EQ(colours[2], blue);
  EXPECT_EQ(colours[3], ivory);  // nearly grey: after the hues

  ColourAssist::ApplyTable(colours, true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Entry(i).w, static_cast<float>(i + 1));
    EXPECT_EQ(Vector3(Entry(i)), Vector3(colours[static_cast<size_t>(i)].r, colours[static_cast<size_t>(i)].g,
                                         colours[static_cast<size_t>(i)].b));
  }
  for (int i = 4; i < ColourAssist::kPatterns; ++i) EXPECT_EQ(Entry(i).w, 0.0f);
}

TEST_F(ColourAssistTest, TheStoredSwitchDrivesTheTableOffByDefault) {
  Target("A", coral);
  auto* assist = GameObject::Create("HUD")->AddComponent<ColourAssist>();
  rt.Step(1 / 60.f);
  EXPECT_FALSE(ColourAssist::IsEnabled());
  EXPECT_EQ(Switch(), 0.0f);
  EXPECT_EQ(Entry(0).w, 1.0f);  // the table is there, unused

  assist->Toggle();
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::COLOUR_ASSIST_KEY, 0), 1);
  EXPECT_EQ(Switch(), 1.0f);
  // Set elsewhere (another scene's button), the table follows on the next frame.
  ColourAssist::SetEnabled(false);
  rt.Step(1 / 60.f);
  EXPECT_EQ(Switch(), 0.0f);

  // The scene going leaves the next one no table.
  ColourAssist::SetEnabled(true);
  rt.Step(1 / 60.f);
  GameObject::Destroy(assist->gameObject());
  rt.Step(1 / 60.f);
  EXPECT_EQ(Switch(), 0.0f);
  EXPECT_EQ(Entry(0).w, 0.0f);
}

TEST_F(ColourAssistTest, TheOfferIsAskedOnceAndItsAnswerStored) {
  // A level reached from another scene (the fixture's scene is the first).
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Tutorial1"));
  struct Case {
    const char* what;
    void (ColourAssist::*answer)();
    bool on;
  };
  for (const Case& c :
       {Case{"turn on", &ColourAssist::Accept, true}, Case{"no thanks", &ColourAssist::Decline, false}}) {
    SCOPED_TRACE(c.what);
    Preferences::Current().DeleteAll();
    auto make = [&] {
      GameObject* panel = GameObject::Create("Offer");
      panel->SetActive(false);
      auto* assist = GameObject::Create("HUD")->AddComponent<ColourAssist>();
      assist->_Offer = Handle<CanvasGroup>(panel->AddComponent<CanvasGroup>());
      rt.Step(1 / 60.f);
      return assist;
    };
    ColourAssist* first = make();
    ASSERT_TRUE(first->_Offer->gameObject()->activeSelf());
    (first->*c.answer)();
    EXPECT_FALSE(first->_Offer->gameObject()->activeSelf());
    EXPECT_EQ(ColourAssist::IsEnabled(), c.on);
    EXPECT_EQ(Switch(), c.on ? 1.0f : 0.0f);
    // The next level does not ask again.
    ColourAssist* second = make();
    EXPECT_FALSE(second->_Offer->gameObject()->activeSelf());
  }
  // Let go by, it goes by itself, and counts as asked.
  Preferences::Current().DeleteAll();
  GameObject* panel = GameObject::Create("Offer");
  auto* assist = GameObject::Create("HUD")->AddComponent<ColourAssist>();
  assist->_Offer = Handle<CanvasGroup>(panel->AddComponent<CanvasGroup>());
  rt.Step(1 / 60.f);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::COLOUR_ASSIST_OFFERED_KEY, 0), 1);
  rt.RunFor(ColourAssist::kOfferSeconds + 2 * ColourAssist::kOfferFade + 0.1f);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(ColourAssist::IsEnabled());
}
