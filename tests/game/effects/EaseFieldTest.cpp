// Ease and loop-type fields are written by name in the scene files. Every game
// component that carries one must read the name, whichever translation unit
// compiled its field table (a unit that did not see the names once read them
// as integers and refused "InOutSine").
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameStatics.h"
#include "game/effects/MaterialColorTweener.h"
#include "game/effects/PostProcessingController.h"
#include "game/ui/TutorialController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

TEST(EaseFields, EveryComponentReadsEasesAndLoopTypesByName) {
  GameStatics::ResetAll();
  Runtime rt;
  EngineServices::Install(rt);
  LogCapture log;
  const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
    {"name": "Tint", "components": [{"type": "MaterialColorTweener",
        "fields": {"ease": "InOutSine", "loopType": "Restart"}}]},
    {"name": "Post", "components": [{"type": "PostProcessingController",
        "fields": {"_BloomEase": "OutElastic"}}]},
    {"name": "Tutorial", "components": [{"type": "TutorialController",
        "fields": {"_CameraMoveEase": "OutExpo", "_ObjectsAppearEase": "Linear"}}]}
  ]})");
  int errors = 0;
  std::unique_ptr<Scene> scene = SceneLoader::LoadFromJson(doc, "Eases", "scene Eases", "", &errors);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(errors, 0) << (log.Texts(LogLevel::Error).empty() ? "" : log.Texts(LogLevel::Error)[0]);
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(scene));

  auto* tint = rt.scenes().FindObjectOfType<MaterialColorTweener>(true);
  auto* post = rt.scenes().FindObjectOfType<PostProcessingController>(true);
  auto* tutorial = rt.scenes().FindObjectOfType<TutorialController>(true);
  ASSERT_TRUE(tint && post && tutorial);
  EXPECT_EQ(tint->ease, Ease::InOutSine);
  EXPECT_EQ(tint->loopType, LoopType::Restart);
  EXPECT_EQ(post->_BloomEase, Ease::OutElastic);
  EXPECT_EQ(tutorial->_CameraMoveEase, Ease::OutExpo);
  EXPECT_EQ(tutorial->_ObjectsAppearEase, Ease::Linear);
}
