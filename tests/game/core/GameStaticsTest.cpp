// The one reset of the game-wide statics: after it, a level plays as the
// first level of a new process does, whatever the runs before it left.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameStatic.h"
#include "game/core/GameStatics.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"
#include "game/RoomFixture.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

const Color kStaticsTeal(0.2f, 0.6f, 0.6f, 1);

struct Outcome {
  float restingDamping = 0;  // the camera's damping once the removal has eased off
  Color wall;                // the back wall after the terminal removal
};

class GameStaticsTest : public RoomFixture {
 protected:
  // A level of its own scene: one teal target before a teal wall, the camera
  // resting at `damping`; the removal of the last target paints the wall in
  // the level's used material.
  Outcome PlayLevel(float damping, const Color& used) {
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Level"));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->AddComponent<Camera>()->orthographic = true;
    auto* level = cam->AddComponent<CameraMouseOrbit>();
    level->autoMovement = false;
    level->distanceHorizontal = level->distanceVertical = 10;
    level->damping = damping;
    level->UpdateCameraPose(Rotation::Identity());
    Provider(Mat(used));
    GameObject* wall = BackWall(Mat(kStaticsTeal));
    RemovalTarget* target = Target("Box", Mat(kStaticsTeal));
    for (int i = 0; i < 120 && target->IsActive(); ++i) Frame();
    EXPECT_FALSE(target->IsActive()) << "never removed";
    Run(3);
    return {level->damping, wall->GetComponent<MeshRenderer>()->sharedMaterial()->GetColor("_Color")};
  }
};

void ExpectSame(const Outcome& a, const Outcome& b) {
  EXPECT_FLOAT_EQ(a.restingDamping, b.restingDamping);
  EXPECT_NEAR(a.wall.r, b.wall.r, 1e-4f);
  EXPECT_NEAR(a.wall.g, b.wall.g, 1e-4f);
  EXPECT_NEAR(a.wall.b, b.wall.b, 1e-4f);
}

}  // namespace

// The used material and the resting damping are taken from the first level a
// process plays and kept for good; only the reset lets a later run take its
// own again.
TEST_F(GameStaticsTest, ALevelAfterTheResetPlaysAsTheFirstLevelOfTheProcess) {
  const Color grey(0.5f, 0.5f, 0.5f, 1), white(1, 1, 1, 1);
  const Outcome first = PlayLevel(3, grey);
  EXPECT_FLOAT_EQ(first.restingDamping, 3);
  const Outcome carried = PlayLevel(7, white);  // the same run: the first level's values hold
  ExpectSame(carried, first);

  GameStatics::ResetAll();
  const Outcome fresh = PlayLevel(7, white);
  EXPECT_FLOAT_EQ(fresh.restingDamping, 7);
  EXPECT_NEAR(fresh.wall.r, 1, 1e-4f);
  GameStatics::ResetAll();
  ExpectSame(PlayLevel(3, grey), first);
}

// Each kind of value goes back to the value it was made with, whatever was
// done to it; one that is gone is no longer reset.
TEST(GameStaticTest, ResetPutsEveryKindBackToItsFirstValue) {
  enum class Mode { First, Second };
  static GameStatic<bool> flag{false};
  static GameStatic<int32_t> count{3};
  static GameStatic<float> unset{std::numeric_limits<float>::quiet_NaN()};
  static GameStatic<Mode> mode{Mode::First};
  static GameStatic<std::shared_ptr<int>> kept;
  static GameStatic<std::map<int, int>> cache{std::map<int, int>{{1, 1}}};
  static GameStatic<Color> colour{Color(0.1f, 0.2f, 0.3f, 1)};

  flag = true;
  count += 4;
  ++count;
  unset = 2;
  mode = Mode::Second;
  kept = std::make_shared<int>(5);
  cache[2] = 2;
  colour = Color::White();
  EXPECT_TRUE(flag);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FLOAT_EQ(colour.r, 1);

  const size_t registered = GameStatics::Count();
  {
    GameStatic<int32_t> gone{1};
    EXPECT_EQ(GameStatics::Count(), registered + 1);
  }
  EXPECT_EQ(GameStatics::Count(), registered);
  GameStatics::ResetAll();  // would write to `gone` if it were still listed

  EXPECT_FALSE(flag);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(std::isnan(unset));
  EXPECT_EQ(mode, Mode::First);
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(cache, (std::map<int, int>{{1, 1}}));
  EXPECT_FLOAT_EQ(colour.g, 0.2f);
}
