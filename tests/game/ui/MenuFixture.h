#pragma once
// MenuFixture: a menu scene made in code for the level select and settings
// tests: a game controller with N levels and their items (each with a camera
// origin above it and a sky material of its own), a merch item, a lock
// template on disk, the orbit camera, a UI pointer system driven by hand and
// the click and swipe areas.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/ManualPointerInput.h"

namespace engine {
class Button;
class EventTrigger;
class GameObject;
class Image;
class Material;
}  // namespace engine
class CameraMouseOrbit;
class GameController;
class LevelSelectController;
class MenuLevelItem;

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override;
  // A new runtime with an empty menu scene and an empty store; the cases of
  // a table each start from here.
  void Fresh();

  // Builds the scene with `levels` levels; `configure` may change the
  // controller's fields before its first frame, which this runs.
  void Build(int levels, const std::function<void(LevelSelectController&)>& configure = nullptr);
  MenuLevelItem* Item(int i) const;
  // The world x of the camera's target now.
  float TargetX() const;
  // The sky colour each item i blends to: its "_Color1".
  static engine::Color SkyColor(int i) { return engine::Color(0.1f * (i + 1), 0, 0, 1); }

  void Run(float seconds);
  void Frame() { rt->Step(1 / 60.f); }
  // A drag over the swipe area from (x0, y0) to (x1, y1), pixels, over `frames` frames.
  void Swipe(float x0, float y0, float x1, float y1, int frames = 10);
  // A press and release at (x, y) in the click area.
  void Tap(float x, float y);

  engine::LogCapture log;
  std::unique_ptr<engine::Runtime> rt;
  std::string root;
  std::shared_ptr<engine::ManualPointerInput> pointer;
  GameController* game = nullptr;
  LevelSelectController* select = nullptr;
  CameraMouseOrbit* orbit = nullptr;
  MenuLevelItem* merch = nullptr;
  engine::EventTrigger* clickArea = nullptr;
  engine::EventTrigger* swipeArea = nullptr;
  engine::Button* left = nullptr;
  engine::Button* right = nullptr;
  engine::Button* kofi = nullptr;
  engine::Image* instruction = nullptr;
  std::vector<engine::GameObject*> items;
};
