// Every shipped level and tutorial, as the camera sees it: at the lowest
// pitch the player can reach and through the completion drift up to the
// moment the next scene opens, the camera stays above the floor under its
// target point and keeps its distance from the room it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameStatics.h"
#include "game/level/LevelProgressController.h"
#include "game/quote/Quote.h"
#include "engine/scene/internal/SceneManagerInternal.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

std::vector<std::string> ShippedScenes() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(SourcePath("assets/scenes"))) {
    const std::string name = e.path().stem().string();
    if (name.starts_with("Level") || name.starts_with("Tutorial")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The top of the highest floor at or below `p`.
float FloorUnder(const Vector3& p) {
  float top = -std::numeric_limits<float>::infinity();
  // Inactive ones too: a quote hides the room, floor included, at first.
  for (Renderer* r : Runtime::Current()->scenes().FindObjectsOfType<Renderer>(true))
    if (r->gameObject()->name() == "Floor" && r->bounds().max().y <= p.y + 1e-3f)
      top = std::max(top, r->bounds().max().y);
  return top;
}

}  // namespace

class CompletionViewTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CompletionViewTest, CameraStaysAboveTheFloorAndOutOfTheRoom) {
  GameStatics::ResetAll();
  Quote::_SkipNextStart = true;  // a level's quote hides the room; the drift comes after it
  LogCapture log;
  Runtime rt;
  rt.SetAssetsRoot(SourcePath("assets"));
  EngineServices::Install(rt);
  SceneManagerInternal::SetActiveScene(rt.scenes(),
                                       SceneLoader::LoadFile(SourcePath("assets/scenes/" + GetParam() + ".json")));
  rt.Step(1 / 60.f);
  auto* orbit = rt.scenes().FindObjectOfType<CameraMouseOrbit>();
  auto* progress = rt.scenes().FindObjectOfType<LevelProgressController>();
  ASSERT_NE(orbit, nullptr);
  ASSERT_NE(progress, nullptr);
  Transform* cam = orbit->transform();
  const float floor = FloorUnder(orbit->targetPosition);
  ASSERT_TRUE(std::isfinite(floor)) << "no floor under the target point";
  // Clear of the floor by more than the near clip plane (0.3).
  constexpr float kClearance = 0.3f;

  // The lowest pitch: a drag far down is held at the pitch limit.
  orbit->SetRotation(orbit->InputX(), -90);
  for (int i = 0; i < 240; ++i) rt.Step(1 / 60.f);
  EXPECT_GT(cam->position().y, floor + kClearance) << "at the lowest pitch, " << orbit->InputY();

  // The completion from there, up to the next scene's load (5.5 s).
  const float startDistance = glm::length(cam->position() - orbit->targetPosition);
  // Through the win chord, which completes a tutorial at any stage too.
  progress->SetNumTargetsLeft(1);
  for (KeyCode k : {KeyCode::W, KeyCode::I, KeyCode::N})
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyDown, k));
  float lowest = cam->position().y, nearest = startDistance;
  const Handle<Transform> camera(cam);
  for (int i = 0; i < 326; ++i) {  // the load comes at 5.5 s (a tutorial's may come sooner)
    rt.Step(1 / 60.f);
    if (!camera) break;  // the next scene has replaced this one
    lowest = std::min(lowest, cam->position().y);
    nearest = std::min(nearest, glm::length(cam->position() - orbit->targetPosition));
  }
  EXPECT_GT(lowest, floor + kClearance) << "the drift took the camera under the floor";
  EXPECT_GT(nearest, 0.75f * startDistance) << "the drift flew the camera into the room";
  GameStatics::ResetAll();
}

INSTANTIATE_TEST_SUITE_P(Scenes, CompletionViewTest, ::testing::ValuesIn(ShippedScenes()),
                         [](const auto& info) { return info.param; });
