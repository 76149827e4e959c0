// BlinkGroups: after each pause, the current group's surfaces blink white and
// back; the group moves on when its target is removed; a partial blend holds
// the blinking rewound.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "game/RoomFixture.h"
#include "game/targets/BlinkGroups.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

namespace {

const Color kCoral(0.93f, 0.45f, 0.38f);
const Color kTeal(0.2f, 0.62f, 0.62f);

class BlinkGroupsTest : public RoomFixture {
 protected:
  // Two targets off to the side, far from any matching wall, and a surface
  // for each to blink.
  void Build() {
    a = Target("A", Mat(kCoral), Vector3(-1.5f, 3, 0));
    b = Target("B", Mat(kTeal), Vector3(1.5f, 3, 0));
    surfaceA = Wall("SurfaceA", Vector3(-1.5f, -3, 4), Vector3(1), Mat(kCoral))->GetComponent<Renderer>();
    surfaceB = Wall("SurfaceB", Vector3(1.5f, -3, 4), Vector3(1), Mat(kTeal))->GetComponent<Renderer>();
    GameObject* go = GameObject::Create("Blink");
    go->SetActive(false);  // fields first, as a scene file sets them
    blink = go->AddComponent<BlinkGroups>();
    blink->groups = {{Handle<RemovalTarget>(a), {Handle<Renderer>(surfaceA)}},
                     {Handle<RemovalTarget>(b), {Handle<Renderer>(surfaceB)}}};
    go->SetActive(true);
  }
  float Green(Renderer* r) { return r->material()->GetColor("_Color").g; }  // coral 0.45, teal 0.62, white 1
  RemovalTarget *a = nullptr, *b = nullptr;
  Renderer *surfaceA = nullptr, *surfaceB = nullptr;
  BlinkGroups* blink = nullptr;
};

}  // namespace

TEST_F(BlinkGroupsTest, BlinksAfterThePauseThreeTimesThenWaitsAgain) {
  Build();
  Run(7.9f);
  EXPECT_NEAR(Green(surfaceA), 0.45f, 1e-4f);  // still pausing
  // floor(1.5 * 4) = 6 tweens of 0.25 s, yoyo: white at 8.25, 8.75 and 9.25.
  int whites = 0;
  bool wasWhite = false;
  for (int i = 0; i < 100; ++i) {
    Frame();
    bool white = Green(surfaceA) > 0.99f;
    if (white && !wasWhite) ++whites;
    wasWhite = white;
  }
  EXPECT_EQ(whites, 3);
  EXPECT_NEAR(Green(surfaceA), 0.45f, 1e-3f);  // back at rest after 1.5 s
  EXPECT_NEAR(Green(surfaceB), 0.62f, 1e-4f);  // the next group waits its turn
}

TEST_F(BlinkGroupsTest, MovesOnWhenTheTargetIsRemoved) {
  Build();
  Run(1);
  a->gameObject()->SetActive(false);  // as the removal sequence leaves it
  Frame();
  EXPECT_EQ(blink->currentGroupIndex, 1);
  Run(8.3f);
  EXPECT_GT(Green(surfaceB), 0.62f);  // B's surface blinks now
  EXPECT_NEAR(Green(surfaceA), 0.45f, 1e-4f);
  b->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(blink->currentGroupIndex, 1);  // no further group: the blink completes
  EXPECT_FALSE(blink->currentTweenSequence.IsPlaying());
}

// A blink never brings back a colour the surface no longer has: a removal
// that recolours a blinking surface leaves it at its new colour between
// blinks, and a blink cut short when its group moves on leaves no white.
TEST_F(BlinkGroupsTest, BlinksKeepTheColourARemovalGave) {
  const Color used(0.95f, 0.9f, 0.2f);
  const Color ivory(0.9f, 0.9f, 0.85f);
  Provider(Mat(used));
  BackWall(Mat(ivory));
  GameObject* wall = Wall("Wall", Vector3(0, 0, 3), Vector3(2, 2, 0.5f), Mat(kTeal));
  RemovalTarget* removed = Target("Removed", Mat(kTeal), Vector3(0, 0, 0), nullptr, Vector3(0.5f));
  RemovalTarget* taught = Target("Taught", Mat(kCoral), Vector3(-1.5f, 3.5f, 0), nullptr, Vector3(0.5f));
  Renderer* surface = wall->GetComponent<Renderer>();
  GameObject* go = GameObject::Create("Blink");
  go->SetActive(false);
  blink = go->AddComponent<BlinkGroups>();
  blink->blinkTimeout = 0.5f;
  blink->groups = {{Handle<RemovalTarget>(taught), {Handle<Renderer>(surface)}}};
  go->SetActive(true);
  Run(1.5f);
  ASSERT_FALSE(removed->IsActive());
  ASSERT_TRUE(taught->IsActive());
  Run(4);  // the spread has set the new colour; two more passes
  bool sawRest = false;
  for (int i = 0; i < 120; ++i) {  // one whole pass
    Frame();
    Color c = surface->material()->GetColor("_Color");
    sawRest |= std::fabs(c.r - used.r) + std::fabs(c.g - used.g) + std::fabs(c.b - used.b) < 1e-3f;
    EXPECT_GT(c.g, 0.85f) << "back at the old teal at frame " << i;
  }
  EXPECT_TRUE(sawRest);
}

TEST_F(BlinkGroupsTest, ABlinkCutShortLeavesNoWhite) {
  Build();
  blink->blinkTimeout = 0.5f;
  blink->StartBlink(blink->groups[0]);
  for (int i = 0; i < 120 && Green(surfaceA) < 0.7f; ++i) Frame();
  ASSERT_GT(Green(surfaceA), 0.7f) << "mid-blink";
  a->gameObject()->SetActive(false);
  Frame();
  ASSERT_EQ(blink->currentGroupIndex, 1);
  EXPECT_NEAR(Green(surfaceA), 0.45f, 1e-4f);
  Run(3);
  EXPECT_NEAR(Green(surfaceA), 0.45f, 1e-4f);
}
