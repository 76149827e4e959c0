// The decorations in the shipped scenes: the outro's colour chips repaint its
// ball through calls that carry a colour, and every decorative behaviour the
// level tools offer stands in some shipped scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/core/GameStatics.h"

// Checks the decorations in two ways: this test runs the Outro scene, clicks a chip and samples
// the ball's material colour before, during and after the painting, while the other searches the
// scene files as text without starting a runtime.
TEST(DecorInScenes, TheOutroChipsRepaintItsBallOneVertexAFrame) {
  GameStatics::ResetAll();
  engine::Runtime rt;
  engine::EngineServices::Install(rt);
  ASSERT_TRUE(rt.scenes().StartScene("Outro"));
  rt.RunFor(1);
  engine::GameObject* ball = engine::GameObject::Find("Keepsake");
  engine::GameObject* chip = engine::GameObject::Find("Chip4");
  ASSERT_NE(ball, nullptr);
  ASSERT_NE(chip, nullptr);
  const engine::Color before = ball->GetComponent<engine::Renderer>()->material()->GetColor("_Color");
  ASSERT_TRUE(chip->GetComponent<engine::Button>()->Click());
  rt.RunFor(0.5f);
  // The material keeps its old colour while the vertices are being painted, so a change this early
  // would mean the ball was repainted at once.
  EXPECT_EQ(ball->GetComponent<engine::Renderer>()->material()->GetColor("_Color"), before) << "still painting";
  rt.RunFor(15);  // a frame a vertex
  const engine::Color after = ball->GetComponent<engine::Renderer>()->material()->GetColor("_Color");
  // The expected colour is 0x33, 0x9E, 0x9E, about 0.2, 0.62, 0.62; the tolerance of 0.01 is some
  // two and a half steps of 255.
  EXPECT_NEAR(after.r, 0x33 / 255.0f, 0.01f);
  EXPECT_NEAR(after.g, 0x9E / 255.0f, 0.01f);
  EXPECT_NEAR(after.b, 0x9E / 255.0f, 0.01f);
}

// One scene is enough for each behaviour, since the finds of all files gather in one set.
TEST(DecorInScenes, EveryDecorativeBehaviourStandsInAShippedScene) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("assets/scenes"))) {
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The match is on raw text with exactly one space after the colon, so scenes saved in another
    // JSON layout would not count.
    for (const char* type : {"PaintableObject", "CopyColorFromParent", "MaterialColorTweener", "RotationTween",
                             "FloatingMotion", "LightFlicker", "BlinkGroups"})
      if (text.find(std::string("\"type\": \"") + type + "\"") != std::string::npos) found.insert(type);
    // Paint is a method and not a component type, so it is recorded under a label of its own,
    // which the list below must repeat exactly.
    if (text.find("\"method\": \"Paint\"") != std::string::npos) found.insert("a Paint call");
  }
  // A type added here must also join the search list above, or it can never be found.
  for (const char* want : {"PaintableObject", "CopyColorFromParent", "MaterialColorTweener", "RotationTween",
                           "FloatingMotion", "LightFlicker", "BlinkGroups", "a Paint call"})
    EXPECT_TRUE(found.count(want)) << want << " is in no shipped scene";
}
