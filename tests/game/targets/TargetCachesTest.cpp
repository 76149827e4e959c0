// The renderer and texture-material caches: answers that are kept for good,
// and that must stay right when the objects they describe are gone.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {
const Color kTeal(0.2f, 0.6f, 0.6f, 1);
}

class TargetCachesTest : public RoomFixture {};

TEST_F(TargetCachesTest, GetRendererRemembersNoneForGood) {
  GameObject* go = GameObject::Create("Empty");
  EXPECT_EQ(RemovalTarget::GetRenderer(go->transform()), nullptr);
  auto* r = go->AddComponent<MeshRenderer>();
  EXPECT_EQ(RemovalTarget::GetRenderer(go->transform()), nullptr);  // the cached answer stands
  GameObject* other = GameObject::Create("Other");
  auto* r2 = other->AddComponent<MeshRenderer>();
  EXPECT_EQ(RemovalTarget::GetRenderer(other->transform()), r2);
  (void)r;
  EXPECT_EQ(RemovalTarget::GetRenderer(nullptr), nullptr);
}

// Levels follow one another in one run while the caches stay. A level built
// anew, whose objects may take the memory of the last level's, must play by
// its own objects.
TEST_F(TargetCachesTest, TheNextLevelPlaysByItsOwnObjects) {
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (level > 0) {
      SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Level" + std::to_string(level)));
      Frame();
      cameraObject = GameObject::Create("Main Camera");
      camera = cameraObject->AddComponent<Camera>();
      camera->orthographic = true;
      orbit = cameraObject->AddComponent<CameraMouseOrbit>();
      orbit->autoMovement = false;
      orbit->distanceHorizontal = orbit->distanceVertical = 10;
      orbit->UpdateCameraPose(Rotation::Identity());
    }
    // Even levels have a textured back wall, odd ones a flat one: a stale
    // answer of either cache shows as a target that never blends.
    std::shared_ptr<Material> wallMat, targetMat;
    if (level % 2 == 0) {
      auto tex = std::make_shared<Texture>(2, 2);
      wallMat = TexturedMat(tex, Color::White());
      targetMat = Mat(kTeal);
      targetMat->SetTexture("_MainTex", tex);
    } else {
      wallMat = Mat(kTeal);
      targetMat = Mat(kTeal);
    }
    BackWall(wallMat);
    RemovalTarget* t = Target("Box", targetMat);
    wallMat.reset();
    targetMat.reset();
    Run(0.6f);
    EXPECT_FALSE(t->IsActive());
  }
}
