// The development view: off by default and then free; on, it marks where
// each blending ray of every active target ended, in the colour of what it
// met, follows the camera, and leaves the targets' own state alone. F3
// toggles it (with its legend), L logs the targets.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugLines.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/devtools/DevelopmentView.h"
#include "game/devtools/OrbitSnap.h"
#include "game/level/LevelProgressController.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;
using Seen = BlendCheck::Outcome;

namespace {

const Color kViewTeal(0.2f, 0.6f, 0.6f, 1);
const Color kViewCoral(0.9f, 0.4f, 0.3f, 1);

class DevelopmentViewTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    view = std::make_unique<DevelopmentView>(rt);
  }
  void TearDown() override {
    view.reset();
    DebugLines::SetEnabled(false);
    RoomFixture::TearDown();
  }
  void Press(KeyCode key) {
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyDown, key));
    Frame();
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyUp, key));
    Frame();
  }
  // The room of the colour test: the left half of the back wall teal, the
  // right half coral, a grid target of teal in front, and a pillar hiding
  // its top row's left half.
  RemovalTarget* SplitRoom() {
    Wall("TealHalf", Vector3(-3, 0, 5), Vector3(6, 12, 1), Mat(kViewTeal));
    Wall("CoralHalf", Vector3(3, 0, 5), Vector3(6, 12, 1), Mat(kViewCoral));
    Wall("Pillar", Vector3(-0.25f, 0.45f, -2), Vector3(0.5f, 0.06f, 0.2f), Mat(kViewCoral));
    RemovalTarget* t = Target("Grid", Mat(kViewTeal), Vector3(0), GridMesh100());
    t->timeBetweenChecks = 1000;  // its own check stays out of the way
    return t;
  }
  // What the rule makes of grid vertex i in SplitRoom: x < 0 in front of
  // teal, x > 0 of coral, the top row's left half behind the pillar.
  static Seen Expected(int i) {
    const Vector3 v = GridVertex(i);
    if (v.y > 0.4f && v.x < 0) return Seen::Occluded;
    return v.x < 0 ? Seen::Match : Seen::Mismatch;
  }
  std::unique_ptr<DevelopmentView> view;
};

}  // namespace

TEST_F(DevelopmentViewTest, OffByDefaultItCastsNoRayAndDrawsNothing) {
  SplitRoom();
  Run(1);
  EXPECT_FALSE(DebugLines::enabled());
  EXPECT_TRUE(view->markers().empty());
  EXPECT_EQ(view->raysCast(), 0);
  EXPECT_EQ(DebugLines::count(), 0u);
  EXPECT_EQ(view->legend(), nullptr);
  EXPECT_EQ(GameObject::Find("DevelopmentViewLegend"), nullptr);
}

// Every point of the grid once, in its outcome's colour, the end on what
// the ray met; the lines drawn are those markers' squares, over the scene.
TEST_F(DevelopmentViewTest, MarksEachRayEndInTheColourOfWhatItMet) {
  SplitRoom();
  Frame();
  Press(KeyCode::F3);
  ASSERT_TRUE(DebugLines::enabled());
  const auto& markers = view->markers();
  ASSERT_EQ(markers.size(), 100u);
  std::map<Seen, int> counts;
  std::set<int> indices;
  for (const auto& m : markers) {
    SCOPED_TRACE(m.index);
    indices.insert(m.index);
    EXPECT_EQ(m.outcome, Expected(m.index));
    ++counts[m.outcome];
    // Where the ray ended: on the pillar's front face, else on the wall's.
    EXPECT_NEAR(m.end.z, m.outcome == Seen::Occluded ? -2.1f : 4.5f, 1e-3f);
    EXPECT_NEAR(m.end.x, GridVertex(m.index).x, 1e-3f) << "the camera looks straight along +Z";
  }
  EXPECT_EQ(indices.size(), 100u);
  EXPECT_EQ(counts[Seen::Occluded], 5);
  EXPECT_EQ(counts[Seen::Match], 45);
  EXPECT_EQ(counts[Seen::Mismatch], 50);
  // The first pass stops at the first point in front of coral (index 5);
  // the points it never reached are for the picture only.
  for (const auto& m : markers)
    if (m.index < 5 || m.index % 10 == 0) {
      EXPECT_TRUE(m.decisive) << m.index;
    }

  // The lines of this frame: only the three colours, all overlay, each
  // within a marker's square on screen.
  Frame();
  const auto& lines = DebugLines::Collect();
  ASSERT_FALSE(lines.empty());
  std::map<Seen, int> drawn;
  const float r = Screen::height() / 240.0f + 0.5f;
  for (const auto& l : lines) {
    EXPECT_TRUE(l.overlay);
    bool known = false;
    for (Seen o : {Seen::Match, Seen::Mismatch, Seen::Occluded})
      if (l.color == DevelopmentView::ColorOf(o)) {
        ++drawn[o];
        known = true;
      }
    EXPECT_TRUE(known) << "a line in a colour of no outcome here";
    const Vector3 mid = camera->WorldToScreenPoint((l.from + l.to) * 0.5f);
    bool near = false;
    for (const auto& m : markers) {
      const Vector3 s = camera->WorldToScreenPoint(m.end);
      near = near || (std::abs(s.x - mid.x) <= r && std::abs(s.y - mid.y) <= r);
    }
    EXPECT_TRUE(near) << "a line away from every marker";
  }
  EXPECT_GT(drawn[Seen::Match], 0);
  EXPECT_GT(drawn[Seen::Mismatch], 0);
  EXPECT_GT(drawn[Seen::Occluded], 0);
}

// The markers follow the camera frame by frame, and the preview leaves the
// target as it was: no check of its own, no removal although it blends.
TEST_F(DevelopmentViewTest, FollowsTheCameraAndLeavesTheTargetAlone) {
  BackWall(Mat(kViewTeal));
  RemovalTarget* t = Target("Box", Mat(kViewTeal));
  t->timeBetweenChecks = 1000;
  DebugLines::SetEnabled(true);
  Frame();
  ASSERT_FALSE(view->markers().empty());
  for (const auto& m : view->markers()) EXPECT_EQ(m.outcome, Seen::Match);
  const Vector3 before = view->markers()[0].end;
  // The camera turns to one side: the rays through the same vertex now land
  // elsewhere on the back wall.
  OrbitSnap::Apply(*orbit, 15, 0);
  Frame();
  ASSERT_FALSE(view->markers().empty());
  EXPECT_EQ(view->markers()[0].index, 0);
  EXPECT_GT(std::abs(view->markers()[0].end.x - before.x), 0.1f);
  Run(2);
  EXPECT_TRUE(t->IsActive()) << "the view removed nothing";
  EXPECT_EQ(t->blendVerdict().partCount, 0) << "the target's own verdict is untouched";
  EXPECT_EQ(t->blendRaysCastInternal(), 0);
  EXPECT_TRUE(t->currentReceiverRenderers().empty());
  EXPECT_GT(view->raysCast(), 0);
  // An inactive target is not looked at.
  t->gameObject()->SetActive(false);
  Frame();
  EXPECT_TRUE(view->markers().empty());
}

TEST_F(DevelopmentViewTest, F3TogglesTheViewWithItsLegend) {
  SplitRoom();
  Press(KeyCode::F3);
  ASSERT_TRUE(DebugLines::enabled());
  GameObject* legend = view->legend();
  ASSERT_NE(legend, nullptr);
  std::vector<std::string> rows;
  for (Text* text : legend->GetComponentsInChildren<Text>()) rows.push_back(text->text);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1], std::string("\u25A0 ") + DevelopmentView::LabelOf(Seen::Match));
  EXPECT_EQ(rows[7], std::string("\u25A0 ") + DevelopmentView::LabelOf(Seen::OwnPart));
  Press(KeyCode::F3);
  EXPECT_FALSE(DebugLines::enabled());
  EXPECT_EQ(view->legend(), nullptr);
  EXPECT_EQ(GameObject::Find("DevelopmentViewLegend"), nullptr);
  EXPECT_TRUE(view->markers().empty());
  EXPECT_EQ(DebugLines::count(), 0u);
  EXPECT_EQ(log.Count("Development view on: blending rays marked where they end, L lists the targets, F3 turns it "
                      "off"),
            1u);
  EXPECT_EQ(log.Count("Development view off"), 1u);
}

TEST_F(DevelopmentViewTest, LLogsTheActiveTargetsOnlyInTheView) {
  SplitRoom();
  auto* progress = GameObject::Create("Progress")->AddComponent<LevelProgressController>();
  progress->SetNumTargetsLeft(1);
  Press(KeyCode::L);
  EXPECT_FALSE(log.Contains("Level has 1 (1 seen) removal targets:")) << "L does nothing with the view off";
  DebugLines::SetEnabled(true);
  Press(KeyCode::L);
  EXPECT_EQ(log.Count("Level has 1 (1 seen) removal targets:"), 1u);
  EXPECT_TRUE(log.ContainsSubstring("\tGrid: colour #339999, at (0.00, 0.00, 0.00), last check "));
}
