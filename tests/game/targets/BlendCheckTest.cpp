// The blending rule on its own, without a runtime: a still orthographic
// camera at the origin looking along +Z, and rooms made of a few flat panels
// facing it, cast against by hand.
#include "game/targets/BlendCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;
using Outcome = BlendCheck::Outcome;
using Kind = BlendCheck::Kind;

namespace blendcheck_test {

// A rectangle at depth z, facing the camera.
struct Panel {
  float z = 10;
  float x0 = -100, x1 = 100, y0 = -100, y1 = 100;
  bool teal = true;      // the target's colour
  bool drawn = true;     // false: a collider with no renderer
  bool ownPart = false;  // part of the target
};

// Ray service over panels: the nearest panel in front of the ray's origin
// that the ray crosses inside its rectangle.
class PanelRays final : public BlendCheck::Rays {
 public:
  explicit PanelRays(std::vector<Panel> panels) : panels_(std::move(panels)) {
    renderers_.resize(panels_.size());
    for (auto& r : renderers_) r = std::make_unique<MeshRenderer>();
  }

  void Cast(const std::vector<Vector3>& origins, const std::vector<Vector3>& directions,
            std::vector<std::optional<BlendCheck::Hit>>& hits) override {
    ++batches;
    rays += static_cast<int>(origins.size());
    hits.assign(origins.size(), std::nullopt);
    for (size_t k = 0; k < origins.size(); ++k) {
      const Vector3 o = origins[k], d = directions[k];
      if (!(d.z > 0)) continue;
      for (size_t p = 0; p < panels_.size(); ++p) {
        const Panel& panel = panels_[p];
        const float t = (panel.z - o.z) / d.z;
        const Vector3 at = o + d * t;
        if (t < 0 || at.x < panel.x0 || at.x > panel.x1 || at.y < panel.y0 || at.y > panel.y1) continue;
        if (!hits[k] || t < hits[k]->distance) hits[k] = BlendCheck::Hit{t, at, p + 1};
      }
    }
  }

  BlendCheck::Surface Describe(std::uintptr_t surface) override {
    ++described;
    BlendCheck::Surface s;
    if (surface == 0) return s;
    const Panel& panel = panels_[surface - 1];
    if (panel.drawn) s.renderer = renderers_[surface - 1].get();
    s.blends = panel.teal;
    s.ownPart = panel.ownPart;
    return s;
  }

  Renderer* renderer(size_t panel) const { return renderers_[panel].get(); }
  int batches = 0, rays = 0, described = 0;

 private:
  std::vector<Panel> panels_;
  std::vector<std::unique_ptr<MeshRenderer>> renderers_;
};

// The view: orthographic, 10 by 10 units around the Z axis.
class View {
 public:
  View() {
    camera_.orthographic = true;
    camera_.orthographicSize = 5;
    camera_.SetAspect(1);
  }
  Camera::Snapshot snapshot() const { return camera_.TakeSnapshot(); }

 private:
  Camera camera_;
};

// `n` points in a row at depth 5, from x = -4 to x = 4 (y = 0).
std::vector<Vector3> Row(int n) {
  std::vector<Vector3> v;
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v.emplace_back(n == 1 ? 0.0f : -4.0f + 8.0f * static_cast<float>(i) / static_cast<float>(n - 1), 0.0f, 5.0f);
  return v;
}

std::vector<int> IndicesWith(const BlendCheck::Verdict& v, Outcome o, int part = 0) {
  std::vector<int> out;
  for (const auto& s : v.samples)
    if (s.outcome == o && s.part == part) out.push_back(s.index);
  std::sort(out.begin(), out.end());
  return out;
}

struct RoomCase {
  const char* name;
  std::vector<Panel> panels;
  std::vector<Vector3> points;
  Kind kind;
  bool partly;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class BlendCheckRoomTest : public ::testing::TestWithParam<RoomCase> {};

// What a target in a row of points makes of a few rooms.
TEST_P(BlendCheckRoomTest, GivesTheVerdictOfTheRoom) {
  const RoomCase& c = GetParam();
  View view;
  PanelRays rays(c.panels);
  BlendCheck check;
  BlendCheck::Points points{Matrix4x4(1.0f), &c.points, nullptr};
  const auto& v = check.Run(view.snapshot(), points, nullptr, rays, {});
  EXPECT_EQ(v.kind(), c.kind);
  EXPECT_EQ(v.blended, c.kind == Kind::Blended);
  EXPECT_EQ(v.partly, c.partly);

  // Asked for the verdict alone, the rule says the same, and a verdict that
  // blends is the whole one.
  PanelRays quickRays(c.panels);
  BlendCheck quick;
  BlendCheck::Settings verdictOnly;
  verdictOnly.verdictOnly = true;
  const auto& q = quick.Run(view.snapshot(), points, nullptr, quickRays, verdictOnly);
  EXPECT_EQ(q.blended, v.blended);
  EXPECT_LE(quickRays.rays, rays.rays);
  if (v.blended) {
    EXPECT_EQ(q.partly, v.partly);
    EXPECT_EQ(q.samples.size(), v.samples.size());
    EXPECT_EQ(q.receivers.size(), v.receivers.size());
  }

  // Every point twice over: with twins each position casts one ray, and the
  // verdict (hidden points counted per vertex) is that of casting them all.
  std::vector<Vector3> doubled;
  for (const Vector3& p : c.points) doubled.insert(doubled.end(), {p, p});
  const std::vector<int> twins = BlendCheck::FirstTwins(doubled);
  BlendCheck::Points all{Matrix4x4(1.0f), &doubled, nullptr};
  BlendCheck::Points shared{Matrix4x4(1.0f), &doubled, nullptr, &twins};
  PanelRays allRays(c.panels), sharedRays(c.panels);
  BlendCheck a, b;
  const auto& va = a.Run(view.snapshot(), all, nullptr, allRays, {});
  const auto& vb = b.Run(view.snapshot(), shared, nullptr, sharedRays, {});
  EXPECT_EQ(vb.kind(), va.kind());
  EXPECT_EQ(vb.parts[0].occluded, va.parts[0].occluded);
  EXPECT_EQ(vb.parts[0].matches, va.parts[0].matches);
  ASSERT_EQ(vb.samples.size(), va.samples.size());
  for (size_t k = 0; k < va.samples.size(); ++k) {
    EXPECT_EQ(vb.samples[k].index, va.samples[k].index);
    EXPECT_EQ(vb.samples[k].outcome, va.samples[k].outcome);
  }
  if (va.blended) EXPECT_EQ(2 * sharedRays.rays, allRays.rays);
  else EXPECT_LE(sharedRays.rays, allRays.rays);
}

// A long target whose far end lies in front of the wrong colour: the whole
// check walks the first pass up to there, the verdict alone finds it among
// the second pass's spread points.
TEST(BlendCheckTest, VerdictAloneStopsSoonest) {
  View view;
  std::vector<Panel> room{Panel{.x1 = 2}, Panel{.x0 = 2, .teal = false}};
  auto pts = Row(200);
  BlendCheck::Points points{Matrix4x4(1.0f), &pts, nullptr};
  PanelRays whole(room), alone(room);
  BlendCheck a, b;
  BlendCheck::Settings verdictOnly;
  verdictOnly.verdictOnly = true;
  EXPECT_FALSE(a.Run(view.snapshot(), points, nullptr, whole, {}).blended);
  const auto& v = b.Run(view.snapshot(), points, nullptr, alone, verdictOnly);
  EXPECT_FALSE(v.blended);
  EXPECT_TRUE(v.parts[0].mismatch);
  EXPECT_EQ(alone.rays, 16);  // one packet of the second pass's points, the last at point 150
  EXPECT_GT(whole.rays, 140);
}

std::vector<Vector3> RowOutOfView() {
  auto v = Row(11);
  v[7].x = 6;  // right of the view
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, BlendCheckRoomTest,
    ::testing::Values(
        RoomCase{"TealWallBehind", {Panel{}}, Row(11), Kind::Blended, true},
        RoomCase{"CoralWallBehind", {Panel{.teal = false}}, Row(11), Kind::Unblended, false},
        // The left half sees teal, the right half coral: the second pass
        // (points 0 and 10) finds one match.
        RoomCase{"HalfAndHalf", {Panel{.x1 = 0}, Panel{.x0 = 0, .teal = false}}, Row(11), Kind::Partly, true},
        RoomCase{"NothingBehind", {}, Row(11), Kind::Unblended, false},
        RoomCase{"UndrawnWall", {Panel{.drawn = false}}, Row(11), Kind::Unblended, false},
        // A pillar in front of points 4 to 6 of 11: 3/11 hidden, far above 5 %.
        RoomCase{
            "PillarInFront", {Panel{}, Panel{.z = 3, .x0 = -1, .x1 = 1, .teal = false}}, Row(11), Kind::Occluded, true},
        // A pillar of the target's colour hides just as well.
        RoomCase{"TealPillarInFront", {Panel{}, Panel{.z = 3, .x0 = -1, .x1 = 1}}, Row(11), Kind::Occluded, true},
        RoomCase{"OnePointOutOfView", {Panel{}}, RowOutOfView(), Kind::OutOfView, true},
        // The target's own parts in front of it neither count nor fail.
        RoomCase{"OwnPartInFront",
                 {Panel{}, Panel{.z = 3, .x0 = -1, .x1 = 1, .teal = false, .ownPart = true}},
                 Row(11),
                 Kind::Blended,
                 true},
        // A wall through the points is their background, not in front.
        RoomCase{"WallThroughThePoints", {Panel{.z = 5}}, Row(11), Kind::Blended, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The cue tells hidden points from points outside the view: each sample says
// which, by vertex index, and where its ray ended.
TEST(BlendCheckTest, TellsHiddenPointsFromPointsOutOfView) {
  View view;
  // 21 points; a pillar at z = 3 hides x in [-1, 1] (points 8 to 12).
  PanelRays rays({Panel{}, Panel{.z = 3, .x0 = -1.1f, .x1 = 1.1f, .teal = false}});
  auto pts = Row(21);
  pts[19].y = -7;  // below the view
  BlendCheck check;
  BlendCheck::Settings all;
  all.everyPoint = true;
  BlendCheck::Points points{Matrix4x4(1.0f), &pts, nullptr};
  const auto& v = check.Run(view.snapshot(), points, nullptr, rays, all);

  // The rule stopped at the hidden points before it reached point 19.
  EXPECT_EQ(v.kind(), Kind::Occluded);
  EXPECT_FALSE(v.parts[0].outOfView);
  EXPECT_EQ(IndicesWith(v, Outcome::Occluded), (std::vector<int>{8, 9, 10, 11, 12}));
  EXPECT_EQ(IndicesWith(v, Outcome::OutOfView), (std::vector<int>{19}));
  EXPECT_EQ(v.Count(Outcome::Match), 21 - 5 - 1);
  EXPECT_EQ(v.samples.size(), 21u);  // each point once
  for (const auto& s : v.samples) {
    const float endZ = s.outcome == Outcome::Occluded ? 3.0f : s.outcome == Outcome::Match ? 10.0f : 5.0f;
    EXPECT_FLOAT_EQ(s.end.z, endZ) << s.index;
  }
  // The rule itself stopped at the first hidden point past the tolerated
  // share (2 of 21 is 9.5 %: point 9); the rest is only for the picture.
  for (const auto& s : v.samples) EXPECT_EQ(s.decisive, s.index <= 9 || s.index % 10 == 0) << s.index;
}

// Looking at every point leaves the verdict, its counters and its receivers
// as the rule alone gives them.
TEST(BlendCheckTest, EveryPointChangesNothingTheRuleDecides) {
  View view;
  // Points at x = -4 + 0.2 i. Teal up to point 25, coral behind everything,
  // and a second teal patch over points 33 to 37, which only the points
  // after the first pass's stop (at 26) see.
  std::vector<Panel> room{Panel{.x1 = 1.1f}, Panel{.x0 = 2.5f, .x1 = 3.5f}, Panel{.z = 12, .teal = false}};
  auto pts = Row(41);
  BlendCheck::Points points{Matrix4x4(1.0f), &pts, nullptr};
  PanelRays rays1(room), rays2(room);
  BlendCheck plain, full;
  BlendCheck::Settings every;
  every.everyPoint = true;
  const auto& a = plain.Run(view.snapshot(), points, nullptr, rays1, {});
  const auto& b = full.Run(view.snapshot(), points, nullptr, rays2, every);
  EXPECT_EQ(a.blended, b.blended);
  EXPECT_EQ(a.partly, b.partly);
  EXPECT_EQ(a.parts[0].occluded, b.parts[0].occluded);
  EXPECT_EQ(a.parts[0].matches, b.parts[0].matches);
  EXPECT_EQ(a.parts[0].mismatch, b.parts[0].mismatch);
  EXPECT_EQ(a.receivers, std::vector<Renderer*>{rays1.renderer(0)});
  EXPECT_EQ(b.receivers, std::vector<Renderer*>{rays2.renderer(0)});
  EXPECT_GT(b.samples.size(), a.samples.size());
  EXPECT_EQ(a.surfaces.size(), 2u);
  EXPECT_EQ(b.surfaces.size(), 3u);  // the second patch was seen, not received
}

// The occluded count runs over both passes against the whole vertex count:
// with 100 points and 5 % tolerated, five hidden points pass and a sixth
// fails; a hidden point at a multiple of 10 is seen by both passes and
// counts twice.
TEST(BlendCheckTest, ToleratesASmallShareOfHiddenPoints) {
  struct Case {
    std::vector<int> hidden;
    bool blends;
    int occluded;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, true, 5},
      {{1, 2, 3, 4, 5, 6}, false, 6},
      {{0, 1, 2, 3}, true, 5},
      {{0, 1, 2, 3, 4}, false, 6},
  };
  for (const Case& c : cases) {
    View view;
    // Points on a 10 x 10 grid; each hidden point gets a tiny chip in front.
    std::vector<Vector3> pts;
    pts.reserve(100);
    for (int i = 0; i < 100; ++i) {
      const int column = i % 10, row = i / 10;
      pts.emplace_back(-4.5f + static_cast<float>(column), -4.5f + static_cast<float>(row), 5.0f);
    }
    std::vector<Panel> room{Panel{}};
    for (int h : c.hidden)
      room.push_back(Panel{.z = 4,
                           .x0 = pts[h].x - 0.1f,
                           .x1 = pts[h].x + 0.1f,
                           .y0 = pts[h].y - 0.1f,
                           .y1 = pts[h].y + 0.1f,
                           .teal = false});
    PanelRays rays(room);
    BlendCheck check;
    BlendCheck::Points points{Matrix4x4(1.0f), &pts, nullptr};
    const auto& v = check.Run(view.snapshot(), points, nullptr, rays, {});
    EXPECT_EQ(v.blended, c.blends) << c.hidden.size() << " hidden";
    EXPECT_EQ(v.parts[0].occluded, c.occluded) << c.hidden.size() << " hidden";
  }
}

// The vertex mask takes points out of the first pass only: a masked point
// at a multiple of ten is still looked at by the second.
TEST(BlendCheckTest, MaskedPointsSkipOnlyTheFirstPass) {
  View view;
  auto pts = Row(21);
  // Coral behind points 3 and 10 only.
  auto chip = [&](int i) { return Panel{.z = 8, .x0 = pts[i].x - 0.1f, .x1 = pts[i].x + 0.1f, .teal = false}; };
  PanelRays rays({Panel{}, chip(3), chip(10)});
  BlendCheck::Points points{Matrix4x4(1.0f), &pts, nullptr};
  struct Case {
    std::vector<int> masked;
    std::vector<int> mismatches;
  };
  // The first pass stops at the first coral point it looks at; the second
  // always looks at 0, 10 and 20.
  for (const Case& c : {Case{{}, {3, 10}}, Case{{3}, {10}}, Case{{3, 10}, {10}}}) {
    std::vector<Color32> mask(pts.size(), Color32(0, 0, 0, 255));
    for (int m : c.masked) mask[static_cast<size_t>(m)].g = 255;
    points.mask = &mask;
    BlendCheck check;
    const auto& v = check.Run(view.snapshot(), points, nullptr, rays, {});
    EXPECT_FALSE(v.blended) << c.masked.size() << " masked";
    EXPECT_EQ(IndicesWith(v, Outcome::Mismatch), c.mismatches) << c.masked.size() << " masked";
  }
  // With point 10 clear too, masking point 3 lets the target go.
  PanelRays clear({Panel{}, chip(3)});
  std::vector<Color32> mask(pts.size(), Color32(0, 0, 0, 255));
  mask[3].g = 1;
  points.mask = &mask;
  BlendCheck check;
  EXPECT_TRUE(check.Run(view.snapshot(), points, nullptr, clear, {}).blended);
}

// The secondary object is looked at only when the target itself blends, and
// must blend too; its partial blend does not count.
TEST(BlendCheckTest, SecondaryObjectMustBlendToo) {
  View view;
  auto own = Row(11);
  std::vector<Vector3> above, below;
  for (const auto& p : own) above.push_back(p + Vector3(0, 3, 0)), below.push_back(p + Vector3(0, -3, 0));
  // Teal in the upper half of the view and the middle, coral in the lower.
  PanelRays rays({Panel{.y0 = -1}, Panel{.y1 = -1, .teal = false}});
  BlendCheck::Points target{Matrix4x4(1.0f), &own, nullptr};
  BlendCheck::Points onTeal{Matrix4x4(1.0f), &above, nullptr};
  BlendCheck::Points onCoral{Matrix4x4(1.0f), &below, nullptr};
  BlendCheck check;

  const auto& good = check.Run(view.snapshot(), target, &onTeal, rays, {});
  EXPECT_TRUE(good.blended);
  EXPECT_EQ(good.partCount, 2);
  EXPECT_EQ(good.receivers, std::vector<Renderer*>{rays.renderer(0)});

  const auto& bad = check.Run(view.snapshot(), target, &onCoral, rays, {});
  EXPECT_FALSE(bad.blended);
  EXPECT_TRUE(bad.partly);
  EXPECT_TRUE(bad.parts[1].mismatch);
  EXPECT_FALSE(IndicesWith(bad, Outcome::Mismatch, 1).empty());

  // A target that fails on its own never looks at its secondary object.
  BlendCheck::Points targetOnCoral{Matrix4x4(1.0f), &below, nullptr};
  const auto& skipped = check.Run(view.snapshot(), targetOnCoral, &onTeal, rays, {});
  EXPECT_EQ(skipped.partCount, 1);
  EXPECT_FALSE(skipped.blended);
}

// The matrix places the points, and an empty mesh blends without a ray.
TEST(BlendCheckTest, PlacesPointsByTheMatrixAndTakesEmptyMeshes) {
  View view;
  PanelRays rays({Panel{.x1 = 0}, Panel{.x0 = 0, .teal = false}});
  auto pts = Row(5);
  BlendCheck check;
  BlendCheck::Points left{Vec::TRS(Vector3(-20, 0, 0), Quaternion(1, 0, 0, 0), Vector3(0.1f)), &pts, nullptr};
  // Shrunk to a tenth and moved 20 left: the points land outside the view.
  EXPECT_EQ(check.Run(view.snapshot(), left, nullptr, rays, {}).kind(), Kind::OutOfView);
  left.toWorld = Vec::TRS(Vector3(-2.5f, 0, 0), Quaternion(1, 0, 0, 0), Vector3(0.5f));
  EXPECT_TRUE(check.Run(view.snapshot(), left, nullptr, rays, {}).blended);

  std::vector<Vector3> none;
  BlendCheck::Points empty{Matrix4x4(1.0f), &none, nullptr};
  PanelRays count({Panel{}});
  const auto& v = check.Run(view.snapshot(), empty, nullptr, count, {});
  EXPECT_TRUE(v.blended);
  EXPECT_FALSE(v.partly);
  EXPECT_EQ(count.rays, 0);
}

// Each surface is described once per check however many rays meet it, and a
// target that blends casts each needed ray once.
TEST(BlendCheckTest, AsksTheServiceOncePerSurfaceAndRay) {
  View view;
  PanelRays rays({Panel{}});
  auto pts = Row(100);
  BlendCheck::Points points{Matrix4x4(1.0f), &pts, nullptr};
  BlendCheck check;
  EXPECT_TRUE(check.Run(view.snapshot(), points, nullptr, rays, {}).blended);
  EXPECT_EQ(rays.described, 1);
  EXPECT_EQ(rays.rays, 100);  // the second pass's ten are among the first pass's
  EXPECT_TRUE(check.Run(view.snapshot(), points, nullptr, rays, {}).blended);
  EXPECT_EQ(rays.described, 2);
}

}  // namespace blendcheck_test
