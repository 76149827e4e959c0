// The one reset of the game-wide statics: after it, a level plays as the
// first level of a new process does, whatever the runs before it left.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/audio/MusicController.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameStatics.h"
#include "game/effects/FramerateMonitor.h"
#include "game/effects/PointCloud.h"
#include "game/quote/Quote.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/TutorialController.h"
#include "game/RoomFixture.h"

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
    rt.scenes().SetActiveSceneInternal(std::make_unique<Scene>("Level"));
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

// Every static the game keeps across scenes, left as play leaves it, is back
// at its start value after the reset.
TEST_F(GameStaticsTest, EveryGameWideStaticIsBackAtItsStartValue) {
  struct Case {
    const char* name;
    void (*dirty)();
    bool (*atStart)();
  };
  const Case cases[] = {
      {"RemovalTarget::_usedMaterial", [] { RemovalTarget::_usedMaterial = std::make_shared<Material>(nullptr); },
       [] { return RemovalTarget::_usedMaterial == nullptr; }},
      {"RemovalTarget::_cameraDamping", [] { RemovalTarget::_cameraDamping = 4; },
       [] { return std::isnan(RemovalTarget::_cameraDamping); }},
      {"RemovalTarget::_rendererCache",
       [] { RemovalTarget::_rendererCache[Handle<Transform>(GameObject::Create("Cached")->transform())] = {}; },
       [] { return RemovalTarget::_rendererCache.empty(); }},
      {"Utils::_textureMaterialsCache",
       [] {
         static auto kept = std::make_shared<const Material>(nullptr);
         Utils::_textureMaterialsCache[kept] = true;
       },
       [] { return Utils::_textureMaterialsCache.empty(); }},
      {"Quote::_SkipNextStart", [] { Quote::_SkipNextStart = true; }, [] { return !Quote::_SkipNextStart; }},
      {"FramerateMonitor::_computeReduced", [] { FramerateMonitor::_computeReduced = true; },
       [] { return !FramerateMonitor::_computeReduced; }},
      {"PointCloud counts", [] { PointCloud::globalParticleCount = PointCloud::numObjectsToInitLeft = 3; },
       [] { return PointCloud::globalParticleCount == 0 && PointCloud::numObjectsToInitLeft == 0; }},
      {"MusicController::_SkipNextStart", [] { MusicController::_SkipNextStart = true; },
       [] { return !MusicController::_SkipNextStart; }},
      {"TutorialController::_Mode",
       [] { TutorialController::_Mode = TutorialController::TutorialSceneMode::OpenNextTutorialOnComplete; },
       [] { return TutorialController::_Mode == TutorialController::TutorialSceneMode::OpenNextSceneOnComplete; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.atStart()) << "not at its start value";
    c.dirty();
    EXPECT_FALSE(c.atStart());
  }
  GameStatics::ResetAll();
  for (const Case& c : cases) EXPECT_TRUE(c.atStart()) << c.name;
}
