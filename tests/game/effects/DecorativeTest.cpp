// The decorative behaviours: painting one vertex per frame, colours copied
// from a parent, a material colour tween, and the rocking rotation.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/core/internal/TweenService.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/RoomFixture.h"
#include "game/effects/CopyColorFromParent.h"
#include "game/effects/MaterialColorTweener.h"
#include "game/effects/PaintableObject.h"
#include "game/effects/RotationTween.h"

using namespace engine;

struct PaintCase {
  Color material, newColor, want;
};

class PaintColorTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(PaintColorTest, VertexColourTimesMaterialShowsTheNewColour) {
  const auto& c = GetParam();
  EXPECT_EQ(PaintableObject::PaintColor(c.material, c.newColor), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, PaintColorTest,
    ::testing::Values(PaintCase{Color(0.5f, 0.5f, 0.5f, 1), Color(0.25f, 0.5f, 0.5f, 1), Color(0.5f, 1, 1, 1)},
                      // alpha is taken over, not divided
                      PaintCase{Color(0.5f, 0.5f, 0.5f, 0.5f), Color(0.5f, 0.5f, 0.5f, 0.2f), Color(1, 1, 1, 0.2f)},
                      // a channel the material lacks paints 1
                      PaintCase{Color(0, 0.5f, 1, 1), Color(0.4f, 0.25f, 0.5f, 1), Color(1, 0.5f, 0.5f, 1)}));

class PaintableObjectTest : public RoomFixture {};

// n vertices: one more changes each frame; after n frames the vertex colours
// are white again and the material shows the new colour.
TEST_F(PaintableObjectTest, PaintsOneVertexPerFrameThenHandsTheColourToTheMaterial) {
  GameObject* go = Wall("Box", Vector3(0), Vector3(1), Mat(Color(0.5f, 0.5f, 0.5f, 1)));
  auto* paint = go->AddComponent<PaintableObject>();
  Frame();
  paint->Init();
  const int n = paint->_numVertices;
  ASSERT_EQ(n, 24);
  const Color target(0.25f, 0.5f, 0.5f, 1);
  paint->Paint(target);
  auto mesh = go->GetComponent<MeshFilter>()->mesh();
  const Color32 painted = Color(0.5f, 1, 1, 1).ToColor32();
  for (int frame = 1; frame <= n; ++frame) {
    Frame();
    const auto& colors = mesh->colors32();
    ASSERT_EQ(colors.size(), static_cast<size_t>(n));
    if (frame < n) {
      EXPECT_EQ(std::count(colors.begin(), colors.end(), painted), frame) << "frame " << frame;
    }
  }
  Frame();
  for (const Color32& c : mesh->colors32()) EXPECT_EQ(c, Color32(255, 255, 255, 255));
  EXPECT_EQ(go->GetComponent<Renderer>()->material()->GetColor("_Color"), target);
}

class CopyColorTest : public RoomFixture {
 protected:
  GameObject* Emitter(GameObject* parent) {
    GameObject* go = GameObject::Create("Emitter");
    if (parent) go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalScale(Vector3(3));
    go->AddComponent<ParticleSystem>();
    go->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(Mat(Color::White(), "Quindle/Particle"));
    return go;
  }
};

// Each frame the particles take on the parent's current colours; the scale
// is fixed to 1 and particles scale with their own object only.
TEST_F(CopyColorTest, FollowsTheParentsColoursEveryFrame) {
  GameObject* parent = Wall("Parent", Vector3(0), Vector3(2), Mat(Color(0.2f, 0.6f, 0.6f, 1)));
  GameObject* emitter = Emitter(parent);
  auto* copy = emitter->AddComponent<CopyColorFromParent>();
  Frame();
  EXPECT_TRUE(copy->enabled());
  EXPECT_EQ(emitter->transform()->localScale(), Vector3(1));
  EXPECT_EQ(emitter->GetComponent<ParticleSystem>()->main.scalingMode, ParticleSystemScalingMode::Local);
  auto particles = emitter->GetComponent<ParticleSystemRenderer>()->material();
  EXPECT_EQ(particles->GetColor("_Color"), Color(0.2f, 0.6f, 0.6f, 1));
  parent->GetComponent<Renderer>()->material()->SetColor("_Color", Color(0.9f, 0.1f, 0.1f, 1));
  Frame();
  EXPECT_EQ(particles->GetColor("_Color"), Color(0.9f, 0.1f, 0.1f, 1));
}

// Without a parent, or with a parent whose material has no "_Color", it
// disables itself and copies nothing.
TEST_F(CopyColorTest, DisablesItselfWithoutAParentColour) {
  GameObject* orphan = Emitter(nullptr);
  auto* a = orphan->AddComponent<CopyColorFromParent>();
  GameObject* plain = Wall("Plain", Vector3(0), Vector3(1), Mat(Color::White(), "Quindle/Blit"));
  GameObject* child = Emitter(plain);
  auto* b = child->AddComponent<CopyColorFromParent>();
  Frame();
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  EXPECT_FALSE(child->GetComponent<ParticleSystemRenderer>()->hasOwnMaterial()) << "nothing was copied";
  EXPECT_EQ(orphan->transform()->localScale(), Vector3(3));
}

class MaterialColorTweenerTest : public RoomFixture {};

// Played once, it stops at endValue; on the own material, others keep theirs.
TEST_F(MaterialColorTweenerTest, OnceStopsAtTheEndValueOnTheOwnCopy) {
  auto shared = Mat(Color::Black());
  GameObject* a = Wall("A", Vector3(0), Vector3(1), shared);
  GameObject* b = Wall("B", Vector3(2, 0, 0), Vector3(1), shared);
  auto* tw = a->AddComponent<MaterialColorTweener>();
  tw->endValue = Color(1, 0.5f, 0, 1);
  tw->delay = 0.5f;
  Run(0.4f);
  EXPECT_EQ(a->GetComponent<Renderer>()->material()->GetColor("_Color"), Color::Black()) << "waiting";
  Run(1.3f);
  EXPECT_EQ(a->GetComponent<Renderer>()->material()->GetColor("_Color"), Color(1, 0.5f, 0, 1));
  Run(1);
  EXPECT_EQ(a->GetComponent<Renderer>()->material()->GetColor("_Color"), Color(1, 0.5f, 0, 1)) << "stays";
  EXPECT_EQ(shared->GetColor("_Color"), Color::Black());
  EXPECT_EQ(b->GetComponent<Renderer>()->sharedMaterial()->GetColor("_Color"), Color::Black());
}

// On the shared material every object using it changes; looping, it comes
// back (yoyo).
TEST_F(MaterialColorTweenerTest, SharedAndLoopingChangesEveryUserAndReturns) {
  auto shared = Mat(Color::Black());
  GameObject* a = Wall("A", Vector3(0), Vector3(1), shared);
  Wall("B", Vector3(2, 0, 0), Vector3(1), shared);
  auto* tw = a->AddComponent<MaterialColorTweener>();
  tw->applyToSharedMaterial = true;
  tw->loop = true;
  tw->ease = Ease::Linear;
  Run(1.02f);
  EXPECT_NEAR(shared->GetColor("_Color").r, 1, 0.03f);
  Run(1);
  EXPECT_NEAR(shared->GetColor("_Color").r, 0, 0.03f);
  EXPECT_FALSE(a->GetComponent<Renderer>()->hasOwnMaterial());
  // The endless tween ends with its object, not with the run.
  const int running = TweenService::Current()->ActiveCount();
  GameObject::Destroy(a);
  Run(0.1f);
  EXPECT_EQ(TweenService::Current()->ActiveCount(), running - 1);
}

// From the scene rotation to start_rotation_ and back, endlessly.
TEST_F(RoomFixture, RotationTweenRocksBetweenTheTwoRotations) {
  GameObject* go = GameObject::Create("Rocker");
  go->transform()->SetEulerAngles(Vector3(0, 30, 0));
  auto* r = go->AddComponent<RotationTween>();
  r->duration_ = 1;
  r->delay_ = 0.5f;
  r->start_rotation_ = Vector3(20, 30, 0);
  Run(0.45f);
  EXPECT_NEAR(go->transform()->eulerAngles().x, 0, 1e-3f);
  float peak = 0;
  for (int i = 0; i < 90; ++i, Frame()) peak = std::max(peak, go->transform()->eulerAngles().x);
  EXPECT_NEAR(peak, 20, 0.05f);
  EXPECT_NEAR(go->transform()->eulerAngles().y, 30, 0.05f);
  Run(0.6f);
  const float back = go->transform()->eulerAngles().x;
  EXPECT_TRUE(back < 0.5f || back > 359.5f) << back;
}
