// What follows a removal: the receivers' new colour, the camera's easing, the
// flash wave over the other targets; and the feedback before one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/internal/TweenService.h"
#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/solutions/LevelObject.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

namespace {

const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);
const Color kUsed(0.95f, 0.9f, 0.2f, 1);

std::shared_ptr<Material> Own(GameObject* go) { return go->GetComponent<Renderer>()->material(); }

void ExpectColorNear(const Color& a, const Color& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.r, b.r, eps);
  EXPECT_NEAR(a.g, b.g, eps);
  EXPECT_NEAR(a.b, b.b, eps);
}

}  // namespace

class RemovalSequenceTest : public RoomFixture {
 protected:
  // Steps until `t` is removed (at most 2 s); the time of that frame.
  float RunUntilRemoved(RemovalTarget* t) {
    for (int i = 0; i < 120 && t->IsActive(); ++i) Frame();
    EXPECT_FALSE(t->IsActive()) << "never removed";
    return Time::time();
  }
  // A teal target with a coral next-colour object inside and one coral
  // flashing part.
  RemovalTarget* TargetWithFlashingPart(GameObject*& inner, GameObject*& part) {
    RemovalTarget* t = Target("Box", Mat(kTeal));
    inner = GameObject::Create("Inner");
    inner->transform()->SetParent(t->transform());
    inner->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kCoral));
    t->nextColorReference = inner;
    part = Wall("Part", Vector3(2, 4, -3), Vector3(0.3f), Mat(kCoral));
    t->flashingParts = {Handle<GameObject>(part)};
    return t;
  }
  // Steps until the game time reaches `t`.
  void RunUntil(float t) {
    while (Time::time() + 1e-4f < t) Frame();
  }
};

// A terminal removal whose receivers are a wall and another target: the wall
// takes the used colour, the other target flashes white and back and keeps
// its own colour.
TEST_F(RemovalSequenceTest, TerminalRemovalFlashesTargetReceiversAndRecoloursTheRest) {
  Provider(Mat(kUsed));
  BackWall(Mat(kCoral));
  RemovalTarget* other = Target("Other", Mat(kTeal), Vector3(-1, 0, 3), nullptr, Vector3(2, 4, 1));
  GameObject* wall = Wall("Wall", Vector3(1, 0, 3), Vector3(2, 4, 1), Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  const float t0 = RunUntilRemoved(t);
  ASSERT_TRUE(other->IsActive());
  EXPECT_FALSE(t->gameObject()->activeSelf()) << "a terminal removal hides the target in its own frame";
  ASSERT_EQ(t->currentReceiverRenderers().size(), 2u);

  auto otherMat = Own(other->gameObject());
  RunUntil(t0 + 0.27f);
  EXPECT_GT(otherMat->GetColor("_Color").r, 0.9f) << "on its way to white";
  RunUntil(t0 + 0.65f);
  ExpectColorNear(otherMat->GetColor("_Color"), kTeal);
  RunUntil(t0 + 2.1f);
  ExpectColorNear(otherMat->GetColor("_Color"), kTeal);
  ExpectColorNear(Own(wall)->GetColor("_Color"), kUsed);
  ExpectColorNear(Own(wall)->GetColor("_ColorShadow"), Utils::GetColorShadow(*Mat(kUsed)));
  EXPECT_FLOAT_EQ(Own(wall)->GetFloat("_TransitionRadius"), 0);
}

// The ray through the target's position meets the target itself (its
// collider is on again), which blends with its receivers: the colour spreads
// from that point.
TEST_F(RemovalSequenceTest, ColourSpreadsFromWhereTheTargetStood) {
  Provider(Mat(kUsed));
  GameObject* wall = BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal), Vector3(0.5f, 1, 0));
  const float t0 = RunUntilRemoved(t);
  auto m = Own(wall);
  Vector4 from = m->GetVector("_TransitionWorldPos");
  EXPECT_NEAR(from.x, 0.5f, 1e-4f);
  EXPECT_NEAR(from.y, 1, 1e-4f);
  EXPECT_NEAR(from.z, -0.5f, 1e-4f);  // the target's front face
  EXPECT_EQ(from.w, 0);
  RunUntil(t0 + 1.0f);
  EXPECT_GT(m->GetFloat("_TransitionRadius"), 10);
  ExpectColorNear(m->GetColor("_Color"), kTeal);  // the spread draws over it
  ExpectColorNear(m->GetColor("_ColorTransition"), kUsed);
  RunUntil(t0 + 2.05f);
  ExpectColorNear(m->GetColor("_Color"), kUsed);
}

TEST_F(RemovalSequenceTest, CameraEasingSlowsAndReturnsToRest) {
  BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  ASSERT_FLOAT_EQ(orbit->damping, 3);
  const float t0 = RunUntilRemoved(t);
  EXPECT_FLOAT_EQ(RemovalTarget::_cameraDamping, 3);
  RunUntil(t0 + 0.26f);
  EXPECT_NEAR(orbit->damping, 0.1f, 1e-4f);
  RunUntil(t0 + 0.98f);
  EXPECT_NEAR(orbit->damping, 0.1f, 1e-4f);
  RunUntil(t0 + 1.6f);
  EXPECT_GT(orbit->damping, 0.1f);
  EXPECT_LT(orbit->damping, 3);
  RunUntil(t0 + 2.26f);
  EXPECT_FLOAT_EQ(orbit->damping, 3);
}

// The resting damping comes from the camera the first target ever saw; a
// later level whose camera rests at another value gets the first one back.
TEST_F(RemovalSequenceTest, RestingDampingIsTheFirstTargetsForGood) {
  RemovalTarget::_cameraDamping = 5;  // as left by an earlier level
  BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  const float t0 = RunUntilRemoved(t);
  EXPECT_FLOAT_EQ(RemovalTarget::_cameraDamping, 5);
  RunUntil(t0 + 2.3f);
  EXPECT_FLOAT_EQ(orbit->damping, 5);
}

// Removing a target flashes every other one after 0.3 + 0.02 x distance
// seconds, through FlashOnce(1): the glow rises for 0.5 s and falls for 0.5 s.
TEST_F(RemovalSequenceTest, FlashWaveReachesOtherTargetsByDistance) {
  BackWall(Mat(kTeal));
  RemovalTarget* far = Target("Far", Mat(kTeal), Vector3(0, 0, 10));  // hidden behind the wall
  RemovalTarget* t = Target("Box", Mat(kTeal));
  const float t0 = RunUntilRemoved(t);
  ASSERT_TRUE(far->IsActive());
  auto m = Own(far->gameObject());
  RunUntil(t0 + 1.45f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Emission"), 0);
  RunUntil(t0 + 1.75f);
  EXPECT_GT(m->GetFloat("_Emission"), 0.05f);
  RunUntil(t0 + 2.0f);
  EXPECT_GT(m->GetFloat("_Emission"), 0.9f);  // the peak, within the frame the delayed call waited
  RunUntil(t0 + 2.55f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Emission"), 0);
  EXPECT_FALSE(Tweens::IsTweening(m.get()));
  EXPECT_FLOAT_EQ(t->ownMaterial()->GetFloat("_Emission"), 0) << "the removed target does not flash";
}

TEST_F(RemovalSequenceTest, FlashOnceCompletesARunningFlashAndStartsAnew) {
  BackWall(Mat(kCoral));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Frame();
  t->FlashOnce(0);
  Run(0.25f);
  auto* m = t->ownMaterial();
  EXPECT_NEAR(m->GetFloat("_Emission"), 1 - std::cos(glm::pi<float>() / 4), 0.02f);  // in sine, half way up
  t->FlashOnce(0);
  EXPECT_FLOAT_EQ(m->GetFloat("_Emission"), 0) << "the running flash jumped to its end";
  Run(0.5f);
  EXPECT_GT(m->GetFloat("_Emission"), 0.95f);
  Run(0.52f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Emission"), 0);
  EXPECT_FALSE(Tweens::IsTweening(m));
}

// Partial blending flattens the shading over 0.4 s; when it ends, the shading
// comes back over 0.4 s.
TEST_F(RemovalSequenceTest, PartialBlendTweensShadowsAwayAndBack) {
  GameObject* left = Wall("Left", Vector3(-3, 0, 5), Vector3(6, 12, 1), Mat(kTeal));
  Wall("Right", Vector3(3.05f, 0, 5), Vector3(6, 12, 1), Mat(kCoral));
  auto mat = Mat(kTeal);
  const Color shadow(0.1f, 0.3f, 0.3f, 1);
  mat->SetColor("_ColorShadow", shadow);
  RemovalTarget* t = Target("Box", mat);
  for (int i = 0; i < 60 && !t->PartiallyBlends(); ++i) Frame();
  ASSERT_TRUE(t->PartiallyBlends());
  ASSERT_TRUE(t->IsActive());
  ASSERT_EQ(t->shadowMaterialCount(), 1u);
  auto* m = t->ownMaterial();
  Run(0.2f);
  Color mid = m->GetColor("_ColorShadow");
  EXPECT_GT(mid.g, shadow.g + 0.01f);
  EXPECT_LT(mid.g, kTeal.g - 0.01f);
  Run(0.22f);
  ExpectColorNear(m->GetColor("_ColorShadow"), kTeal);

  Own(left)->SetColor("_Color", kCoral);  // nothing behind it matches any more
  for (int i = 0; i < 60 && t->PartiallyBlends(); ++i) Frame();
  ASSERT_FALSE(t->PartiallyBlends());
  Run(0.42f);
  ExpectColorNear(m->GetColor("_ColorShadow"), shadow);
}

TEST_F(RemovalSequenceTest, HintNamingTheTargetShowsItsEffects) {
  GameObject* wall = BackWall(Mat(kCoral));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Frame();
  LevelObject other("Else", "Else" + std::string("Quindle/Flat"));
  GameEvents::Invoke(GameEvents::OnHintProvided, static_cast<const LevelObject*>(nullptr));
  GameEvents::Invoke(GameEvents::OnHintProvided, static_cast<const LevelObject*>(&other));
  EXPECT_EQ(log.Count("ShowHintEffects: Box"), 0u);
  LevelObject hint("Box", Utils::MakeHashRobust(t->transform()));
  GameEvents::Invoke(GameEvents::OnHintProvided, static_cast<const LevelObject*>(&hint));
  EXPECT_EQ(log.Count("ShowHintEffects: Box"), 1u);
  // The walls' shared material turns white from the outside in, then keeps its colour.
  auto shared = wall->GetComponent<Renderer>()->sharedMaterial();
  EXPECT_FLOAT_EQ(shared->GetFloat("_TransitionRadius"), 100);
  Run(0.5f);
  EXPECT_LT(shared->GetFloat("_TransitionRadius"), 100);
  Run(0.55f);
  ExpectColorNear(shared->GetColor("_ColorTransition"), Color::White());
  ExpectColorNear(shared->GetColor("_Color"), kCoral);
  EXPECT_FLOAT_EQ(shared->GetFloat("_TransitionRadius"), 0);
}

// A hint wave shown while a removal's colour spread runs on the same wall
// ends without writing back the colour it found: the wall keeps the colour
// the removal gave it, which is the colour the rule then tests.
class HintDuringRemovalTest : public RemovalSequenceTest, public ::testing::WithParamInterface<float> {};

TEST_P(HintDuringRemovalTest, LeavesTheNewColour) {
  const float hintAfter = GetParam();
  Provider(Mat(kUsed));
  GameObject* wall = BackWall(Mat(kTeal));
  RemovalTarget* other = Target("Other", Mat(kCoral), Vector3(0, 3, -2));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  const float t0 = RunUntilRemoved(t);
  RunUntil(t0 + hintAfter);
  other->ShowHintEffects();
  RunUntil(t0 + 4);
  ExpectColorNear(Own(wall)->GetColor("_Color"), kUsed);
  EXPECT_FLOAT_EQ(Own(wall)->GetFloat("_TransitionRadius"), 0);
}

INSTANTIATE_TEST_SUITE_P(SecondsAfterTheRemoval, HintDuringRemovalTest, ::testing::Values(0.2f, 1.0f, 1.9f));

// A target removed before its flashing parts are set up (0.1 s after it
// starts) still hides its secondary object and flashing parts, and nothing
// blinks afterwards.
TEST_F(RemovalSequenceTest, RemovalBeforeTheFlashingSetUpHidesTheParts) {
  Provider(Mat(kUsed));
  BackWall(Mat(kTeal));
  Run(0.5f);  // the camera has been still long enough: the first check removes
  GameObject *inner = nullptr, *part = nullptr;
  RemovalTarget* t = TargetWithFlashingPart(inner, part);
  Frame();
  ASSERT_FALSE(t->IsActive()) << "removed in its first frame";
  Run(1);
  EXPECT_FALSE(inner->activeSelf());
  EXPECT_FALSE(part->activeSelf());
  // Nothing brings them back or blinks them later.
  Color c = Own(part)->GetColor("_Color");
  Run(6);
  EXPECT_FALSE(part->activeSelf());
  ExpectColorNear(Own(part)->GetColor("_Color"), c);
}

// The flashing parts blink in an endless sequence; when their scene goes, so
// must the sequence (it kept running, holding the parts' materials, for the
// rest of the game).
TEST_F(RemovalSequenceTest, FlashingPartsStopWithTheirScene) {
  Provider(Mat(kUsed));
  BackWall(Mat(kCoral));  // another colour behind: the target stays
  GameObject *inner = nullptr, *part = nullptr;
  RemovalTarget* t = TargetWithFlashingPart(inner, part);
  Run(4);
  ASSERT_TRUE(t->IsActive());
  ASSERT_GT(TweenService::Current()->ActiveCount(), 0) << "the parts blink";
  rt.scenes().StartScene(std::make_unique<Scene>("Empty"));
  Run(1);
  EXPECT_EQ(TweenService::Current()->ActiveCount(), 0);
}
