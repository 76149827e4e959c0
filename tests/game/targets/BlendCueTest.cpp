// The cue on a target that looks blended but is not removed: an outline when
// something stands in front of it, a pulse of its shadow side when part of it
// is out of view; none for a target that blends (it goes) or that does not
// look blended; gone when the camera moves.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/targets/BlendCue.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

namespace {

// Drives the cue through whole rooms: each test builds walls and a target, lets frames run, then
// compares the kind the cue reports with the values written to the target's own material. The
// parameterised test covers which cue a room calls for, and the two after it cover how a cue
// changes over time.
const Color kCueTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCueCoral(0.9f, 0.4f, 0.3f, 1);

class BlendCueTest : public RoomFixture {
 protected:
  BlendCue* Cue() { return GameObject::Create("HUD")->AddComponent<BlendCue>(); }
  static float Property(RemovalTarget* t, const char* name) { return t->ownMaterial()->GetFloat(name); }
};

}  // namespace

struct CueRoom {
  // Serves as both the printed test name and the room's plan: the test searches it for key
  // phrases, so rewording it can change what gets built.
  const char* room;
  BlendCue::Kind kind;
  bool removed;
};
class BlendCueRoomTest : public BlendCueTest, public ::testing::WithParamInterface<CueRoom> {};

TEST_P(BlendCueRoomTest, EachRoomGetsTheCueItsViewCallsFor) {
  const CueRoom& c = GetParam();
  BackWall(Mat(kCueTeal));
  Vector3 at(0);
  const std::string room = c.room;
  // The pillar spans x 0.05 to 0.55 and so covers the cube's right edge at 0.5 from the camera's
  // side.
  if (room.find("pillar") != std::string::npos) Wall("Pillar", Vector3(0.3f, 0, -2), Vector3(0.5f, 3, 0.2f), Mat(kCueCoral));
  // The cube then spans x 2.4 to 3.4 while the view ends at 2.8125, leaving only its left vertices
  // in view.
  if (room.find("off the screen") != std::string::npos) at = Vector3(2.9f, 0, 0);
  if (room.find("strip") != std::string::npos) Wall("Strip", Vector3(0.5f, 0, 2), Vector3(0.2f, 3, 0.2f), Mat(kCueCoral));
  RemovalTarget* t = Target("Box", Mat(kCueTeal), at);
  Provider(Mat(Color::White()));
  BlendCue* cue = Cue();
  // Blending removes a target after about half a second of stillness, so by now it has either gone
  // or is staying.
  Run(1.5f);
  EXPECT_EQ(!t->IsActive(), c.removed);
  EXPECT_EQ(cue->CueOf(t), c.kind);
  if (t->IsActive()) EXPECT_EQ(Property(t, "_BlendCue"), static_cast<float>(c.kind));
  // Strength is compared for this kind only, because the out-of-view cue pulses and its value
  // depends on the moment.
  if (c.kind == BlendCue::Kind::InFront) EXPECT_EQ(Property(t, "_BlendCueStrength"), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Rooms, BlendCueRoomTest,
                         ::testing::Values(CueRoom{"a pillar in front of the target", BlendCue::Kind::InFront, false},
                                           CueRoom{"the target partly off the screen", BlendCue::Kind::OutOfView, false},
                                           CueRoom{"the target wholly before its colour", BlendCue::Kind::None, true},
                                           CueRoom{"a strip of another colour behind the target", BlendCue::Kind::None, false}),
                         [](const ::testing::TestParamInfo<CueRoom>& i) {
                           std::string n;
                           // Test names may not hold spaces, so only letters and digits are kept:
                           // "a pillar in" becomes "apillarin".
                           for (const char* p = i.param.room; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

TEST_F(BlendCueTest, TheCueGoesTheMomentTheCameraMovesAndComesBackWhenStill) {
  BackWall(Mat(kCueTeal));
  Wall("Pillar", Vector3(0.3f, 0, -2), Vector3(0.5f, 3, 0.2f), Mat(kCueCoral));
  RemovalTarget* t = Target("Box", Mat(kCueTeal));
  BlendCue* cue = Cue();
  Run(1.5f);
  ASSERT_EQ(cue->CueOf(t), BlendCue::Kind::InFront);
  // A small turn of the camera (the target stays in the same plight).
  orbit->SetRotation(orbit->InputX() + 1, orbit->InputY());
  Frame();
  EXPECT_EQ(cue->CueOf(t), BlendCue::Kind::None);
  EXPECT_EQ(Property(t, "_BlendCueStrength"), 0.0f);
  // Leaves time for the turn to settle and the camera to count as still again.
  Run(4);
  EXPECT_EQ(cue->CueOf(t), BlendCue::Kind::InFront);
}

TEST_F(BlendCueTest, TheOutOfViewCuePulsesTheShadowSideSlowly) {
  BackWall(Mat(kCueTeal));
  RemovalTarget* t = Target("Box", Mat(kCueTeal), Vector3(2.9f, 0, 0));
  Cue();
  Run(1.0f);
  // Each starts at the opposite extreme, so a constant strength fails: a steady 0.5 would leave
  // both at 0.5.
  float lo = 1, hi = 0;
  for (int i = 0; i < 120; ++i) {
    Frame();
    lo = std::min(lo, Property(t, "_BlendCueStrength"));
    hi = std::max(hi, Property(t, "_BlendCueStrength"));
  }
  EXPECT_LT(lo, 0.1f);
  EXPECT_GT(hi, 0.9f);
}
