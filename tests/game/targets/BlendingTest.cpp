// The rule of the game: whether a target blends with what lies behind it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/targets/BackgroundLink.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

namespace {

const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);

// Records the removal events of one test.
struct RemovalRecorder {
  std::vector<RemovalTarget*> removed;
  std::vector<std::vector<Renderer*>> receivers;
  int noParams = 0;
  void On(RemovalTarget* t, ReceiverSet& r) {
    removed.push_back(t);
    std::vector<Renderer*> v;
    for (auto& h : r) v.push_back(h.Get());
    receivers.push_back(v);
  }
  void OnNoParams() { ++noParams; }
  engine::Subscription onRemoved = GameEvents::OnRemovalTargetRemoveTriggered.Listen(this, &RemovalRecorder::On);
  engine::Subscription onRemovedNoParams =
      GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Listen(this, &RemovalRecorder::OnNoParams);
};

Renderer* RendererOf(GameObject* go) { return go->GetComponent<Renderer>(); }

}  // namespace

class BlendingTest : public RoomFixture {
 protected:
  RemovalRecorder events;
};

// ---- the ray casts the rule stands on ---------------------------------------

struct FaceCase {
  const char* mesh;
  WallCollider collider;
  Vector3 euler;  // rotation of the wall
};

class WallFaceTest : public RoomFixture, public ::testing::WithParamInterface<FaceCase> {};

// A camera ray meets a wall at its front face, the one towards the camera,
// whatever collider the wall carries.
TEST_P(WallFaceTest, CameraRayHitsTheFaceTowardsTheCamera) {
  const FaceCase& c = GetParam();
  GameObject* go = GameObject::Create("Wall");
  go->transform()->SetPosition(Vector3(0, 0, 5));
  go->transform()->SetEulerAngles(c.euler);
  go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>(std::string("builtin:") + c.mesh));
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kTeal));
  if (c.collider == WallCollider::Box) go->AddComponent<BoxCollider>();
  else go->AddComponent<MeshCollider>();
  Frame();
  Ray ray = camera->ViewportPointToRay(Vector3(0.5f, 0.5f, 0));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit)) << c.mesh;
  // Flat meshes lie in their plane at z = 5; a cube's front face is at 4.5.
  const bool cube = std::string(c.mesh) == "Cube";
  EXPECT_NEAR(hit.point.z, cube ? 4.5f : 5.0f, 1e-4f) << c.mesh;
  EXPECT_NEAR(hit.distance, hit.point.z - ray.origin.z, 1e-4f);
  EXPECT_LT(hit.normal.z, -0.99f) << c.mesh;  // facing the ray
}

INSTANTIATE_TEST_SUITE_P(Meshes, WallFaceTest,
                         ::testing::Values(FaceCase{"Cube", WallCollider::Box, Vector3(0)},
                                           FaceCase{"Cube", WallCollider::Mesh, Vector3(0)},
                                           FaceCase{"Quad", WallCollider::Mesh, Vector3(0)},
                                           // The plane faces +Y; turned by -90 about X it faces -Z.
                                           FaceCase{"Plane", WallCollider::Mesh, Vector3(-90, 0, 0)}));

// ---- full blending and its receivers -----------------------------------------

TEST_F(BlendingTest, TargetBeforeSameColouredWallBlendsWithThatWall) {
  GameObject* wall = BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Provider(Mat(Color::White()));
  Run(0.25f);  // the camera has been "still" only since start: nothing yet
  EXPECT_TRUE(t->IsActive());
  Run(0.3f);
  ASSERT_EQ(events.removed.size(), 1u);
  EXPECT_EQ(events.removed[0], t);
  EXPECT_EQ(events.noParams, 1);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(events.receivers[0], std::vector<Renderer*>{RendererOf(wall)});
}

TEST_F(BlendingTest, OneVertexBeforeAnotherColourPreventsRemovalButStillPartlyBlends) {
  BackWall(Mat(kTeal));
  // A coral strip behind the target's right edge (x = 0.5), between it and the wall.
  Wall("Strip", Vector3(0.5f, 0, 2), Vector3(0.2f, 3, 0.2f), Mat(kCoral));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Run(1.0f);
  EXPECT_TRUE(t->IsActive());
  EXPECT_TRUE(events.removed.empty());
  EXPECT_TRUE(t->PartiallyBlends());
}

TEST_F(BlendingTest, TargetPartlyOffScreenNeverBlends) {
  BackWall(Mat(kTeal));
  // The view ends at x = 2.8125; the cube spans 2.4 to 3.4.
  RemovalTarget* t = Target("Box", Mat(kTeal), Vector3(2.9f, 0, 0));
  Run(1.0f);
  EXPECT_TRUE(t->IsActive());
  EXPECT_TRUE(t->PartiallyBlends());  // the vertices in view see teal
}

struct ViewEdgeCase {
  const char* name;
  Vector3 edgeVertex;  // world point on an edge of the view
  bool blends;
};

class ViewEdgeTest : public BlendingTest, public ::testing::WithParamInterface<ViewEdgeCase> {};

// The view takes viewport x and y in [0, 1): a vertex on the left or bottom
// edge is in view, one on the right or top edge is not.
TEST_P(ViewEdgeTest, ViewportIsHalfOpen) {
  const ViewEdgeCase& c = GetParam();
  BackWall(Mat(kTeal));
  auto mesh = std::make_shared<Mesh>("Edge");
  mesh->SetVertices({c.edgeVertex, Vector3(0), Vector3(0.1f, 0, 0)});
  mesh->SetTriangles({0, 1, 2});
  RemovalTarget* t = Target("Edge", Mat(kTeal), Vector3(0), mesh);
  Frame();
  Vector3 v = camera->WorldToViewportPoint(c.edgeVertex);
  ASSERT_TRUE(v.x == 0 || v.x == 1 || v.y == 0 || v.y == 1) << c.name << " " << v.x << ", " << v.y;
  Run(0.6f);
  EXPECT_EQ(!t->IsActive(), c.blends) << c.name;
}

// The default screen is 540 x 960 and the orthographic size 5: the view spans
// x in [-2.8125, 2.8125] and y in [-5, 5].
INSTANTIATE_TEST_SUITE_P(Edges, ViewEdgeTest,
                         ::testing::Values(ViewEdgeCase{"left", Vector3(-2.8125f, 0, 0), true},
                                           ViewEdgeCase{"right", Vector3(2.8125f, 0, 0), false},
                                           ViewEdgeCase{"bottom", Vector3(0, -5, 0), true},
                                           ViewEdgeCase{"top", Vector3(0, 5, 0), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlendingTest, NothingIsTestedWhileTheCameraMovesAndForAMomentAfter) {
  BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  orbit->interactable = false;  // the finger moves, the camera stays
  auto* input = InputSystem::Current();
  input->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, Vector2(100, 100)));
  Frame();
  for (int i = 1; i <= 60; ++i) {
    input->Push(InputEvent::TouchAt(InputEventType::TouchMove, 0, Vector2(100 + i, 100)));
    Frame();
  }
  EXPECT_TRUE(t->IsActive());
  EXPECT_FLOAT_EQ(orbit->timeSinceLastMove, 0);
  input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(160, 100)));
  Run(0.25f);
  EXPECT_TRUE(t->IsActive()) << "0.25 s after the last movement";
  Run(0.25f);
  EXPECT_FALSE(t->IsActive());
}

// ---- the shared occlusion counter ---------------------------------------------

struct OcclusionCase {
  const char* name;
  std::vector<int> occluded;  // vertex indices with something in front of them
  bool blends;
};

class OcclusionTest : public BlendingTest, public ::testing::WithParamInterface<OcclusionCase> {};

// 100 vertices, threshold 0.05, step 1: the ratio divides by all 100 vertices
// and the second pass (every tenth vertex) counts its occluded samples again.
TEST_P(OcclusionTest, OccludedShareOfAHundredVertices) {
  const OcclusionCase& c = GetParam();
  BackWall(Mat(kTeal));
  for (int i : c.occluded)
    Wall("Occluder" + std::to_string(i), GridVertex(i) + Vector3(0, 0, -1), Vector3(0.05f), Mat(kCoral));
  RemovalTarget* t = Target("Grid", Mat(kTeal), Vector3(0), GridMesh100());
  ASSERT_FLOAT_EQ(t->targetOcclusionThreshold, 0.05f);
  Run(0.6f);
  EXPECT_EQ(!t->IsActive(), c.blends) << c.name;
  if (!c.blends) {
    EXPECT_TRUE(t->PartiallyBlends()) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, OcclusionTest,
                         ::testing::Values(OcclusionCase{"none", {}, true},
                                           OcclusionCase{"five off the tenths", {1, 2, 3, 4, 5}, true},
                                           OcclusionCase{"six off the tenths", {1, 2, 3, 4, 5, 6}, false},
                                           OcclusionCase{"index 0 counts twice: 2 + 3", {0, 1, 2, 3}, true},
                                           OcclusionCase{"index 0 counts twice: 2 + 4", {0, 1, 2, 3, 4}, false},
                                           OcclusionCase{"three tenths count six", {10, 20, 30}, false},
                                           OcclusionCase{"two tenths and one more", {10, 90, 55}, true}),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

// ---- the vertex mask ------------------------------------------------------------

struct MaskCase {
  const char* name;
  int patch;      // vertex with a coral surface right behind it
  int masked;     // vertex whose colour is painted (-1: none)
  Color32 paint;  // its colour
  bool useVertexColors;
  int step;  // vertexTraversalStep
  bool blends;
};

class VertexMaskTest : public BlendingTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(VertexMaskTest, PaintedVerticesSkipTheFirstPassOnly) {
  const MaskCase& c = GetParam();
  BackWall(Mat(kTeal));
  Wall("Patch", GridVertex(c.patch) + Vector3(0, 0, 1), Vector3(0.05f), Mat(kCoral));
  auto mesh = GridMesh100();
  std::vector<Color32> colors(100, Color32(0, 0, 0, 255));
  if (c.masked >= 0) colors[static_cast<size_t>(c.masked)] = c.paint;
  mesh->SetColors32(colors);
  RemovalTarget* t = Target("Grid", Mat(kTeal), Vector3(0), mesh);
  t->useVertexColors = c.useVertexColors;
  t->vertexTraversalStep = c.step;
  Run(0.6f);
  EXPECT_EQ(!t->IsActive(), c.blends) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, VertexMaskTest,
    ::testing::Values(MaskCase{"unmasked_mismatch", 3, -1, {}, true, 1, false},
                      MaskCase{"green_skips_it", 3, 3, Color32(0, 1, 0, 255), true, 1, true},
                      MaskCase{"red_is_no_mask", 3, 3, Color32(255, 0, 255, 255), true, 1, false},
                      MaskCase{"mask_unused_without_useVertexColors", 3, 3, Color32(0, 255, 0, 255), false, 1, false},
                      MaskCase{"second_pass_tests_masked_tenth", 10, 10, Color32(0, 255, 0, 255), true, 1, false},
                      MaskCase{"step_2_jumps_over_odd", 3, -1, {}, true, 2, true},
                      MaskCase{"step_2_second_pass_at_20", 20, 20, Color32(0, 255, 0, 255), true, 2, false},
                      MaskCase{"step_2_masked_10_is_not_revisited", 10, 10, Color32(0, 255, 0, 255), true, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what counts as the same surface ----------------------------------------------

struct SameColourCase {
  const char* name;
  Color wall;
  Color target;
  bool blends;
};

class SameColourTest : public BlendingTest, public ::testing::WithParamInterface<SameColourCase> {};

TEST_P(SameColourTest, SquaredRgbDistanceBelowAThousandth) {
  const SameColourCase& c = GetParam();
  BackWall(Mat(c.wall));
  RemovalTarget* t = Target("Box", Mat(c.target));
  Run(0.6f);
  EXPECT_EQ(!t->IsActive(), c.blends) << c.name << " distance " << Utils::SquaredRgbDistance(c.wall, c.target);
}

// (0.03 + 1 ulp, 0.01, 0) against black is exactly 0.001 in float arithmetic
// (checked below); 0.03 itself lies just under it.
const float kJustOver003 = std::nextafter(0.03f, 1.0f);

INSTANTIATE_TEST_SUITE_P(Colours, SameColourTest,
                         ::testing::Values(SameColourCase{"identical", kTeal, kTeal, true},
                                           SameColourCase{"alpha_ignored", Color(0.2f, 0.6f, 0.6f, 0), kTeal, true},
                                           SameColourCase{"just_under", Color(0, 0, 0, 1), Color(0.03f, 0.01f, 0, 1),
                                                          true},
                                           SameColourCase{"exactly_a_thousandth", Color(0, 0, 0, 1),
                                                          Color(kJustOver003, 0.01f, 0, 1), false},
                                           SameColourCase{"other_colour", kTeal, kCoral, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SameColourThreshold, TheExactCaseIsExact) {
  EXPECT_EQ(Utils::SquaredRgbDistance(Color(0, 0, 0, 1), Color(kJustOver003, 0.01f, 0, 1)), 0.001f);
  EXPECT_LT(Utils::SquaredRgbDistance(Color(0, 0, 0, 1), Color(0.03f, 0.01f, 0, 1)), 0.001f);
}

struct TextureCase {
  const char* name;
  bool sameTexture;
  bool targetHasTexture;
  bool sameColour;
  bool blends;
};

class TexturedReceiverTest : public BlendingTest, public ::testing::WithParamInterface<TextureCase> {};

// A screen-space textured wall is the same surface as a target with the same
// "_MainTex", whatever the colours; without it, never.
TEST_P(TexturedReceiverTest, SameTextureBlendsWhateverTheColours) {
  const TextureCase& c = GetParam();
  auto tex = std::make_shared<Texture>(4, 4);
  auto other = std::make_shared<Texture>(4, 4);
  GameObject* wall = BackWall(TexturedMat(tex, kTeal));
  auto m = Mat(c.sameColour ? kTeal : kCoral);
  if (c.targetHasTexture) m->SetTexture("_MainTex", c.sameTexture ? tex : other);
  RemovalTarget* t = Target("Box", m);
  Run(0.6f);
  EXPECT_EQ(!t->IsActive(), c.blends) << c.name;
  ASSERT_EQ(Utils::_textureMaterialsCache.count(RendererOf(wall)->material()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Textures, TexturedReceiverTest,
                         ::testing::Values(TextureCase{"same_texture_other_colour", true, true, false, true},
                                           TextureCase{"other_texture_same_colour", false, true, true, false},
                                           TextureCase{"no_texture_same_colour", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- receivers ----------------------------------------------------------------------

// Walls: A behind the target; B, D and E reachable from it through links of
// the same colour; C of another colour, and F only behind C.
TEST_F(BlendingTest, ReceiversSpreadThroughLinksOfTheSameColour) {
  GameObject* a = BackWall(Mat(kTeal), "A");
  GameObject* b = Wall("B", Vector3(0, 0, 20), Vector3(1), Mat(kTeal));
  GameObject* c = Wall("C", Vector3(2, 0, 20), Vector3(1), Mat(kCoral));
  GameObject* d = Wall("D", Vector3(4, 0, 20), Vector3(1), Mat(kTeal));
  GameObject* e = Wall("E", Vector3(6, 0, 20), Vector3(1), Mat(kTeal));
  GameObject* f = Wall("F", Vector3(8, 0, 20), Vector3(1), Mat(kTeal));
  GameObject* bare = GameObject::Create("NoRenderer");
  a->AddComponent<BackgroundLink>()->adjacentObjects = {b, c, bare, d};
  b->AddComponent<BackgroundLink>()->adjacentObjects = {a, d};
  c->AddComponent<BackgroundLink>()->adjacentObjects = {f};
  d->AddComponent<BackgroundLink>()->adjacentObjects = {e, b};
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Run(0.6f);
  ASSERT_FALSE(t->IsActive());
  ASSERT_EQ(events.receivers.size(), 1u);
  std::vector<Renderer*> want = {RendererOf(a), RendererOf(b), RendererOf(d), RendererOf(e)};
  EXPECT_EQ(events.receivers[0], want);
  // The event hands over the target's own set, not a copy.
  EXPECT_EQ(t->currentReceiverRenderers().size(), 4u);
}

// The receivers are gathered from every sample that reaches a surface, in
// the order the samples meet them, also from samples that fail.
TEST_F(BlendingTest, ReceiversKeepTheOrderTheSamplesMeetThem) {
  // The cube's first vertices sit on the +X face (x = 0.5); put a right wall
  // behind those and a left wall behind the rest.
  GameObject* left = Wall("Left", Vector3(-3, 0, 5), Vector3(6, 12, 1), Mat(kTeal));
  GameObject* right = Wall("Right", Vector3(3, 0, 5), Vector3(6, 12, 1), Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Run(0.6f);
  ASSERT_FALSE(t->IsActive());
  std::vector<Renderer*> want = {RendererOf(right), RendererOf(left)};
  EXPECT_EQ(events.receivers.at(0), want);
}

TEST_F(BlendingTest, SecondaryObjectMustBlendToo) {
  BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  // The inner part sits in front of a coral patch that the outer cube's
  // vertices do not see.
  GameObject* inner = GameObject::Create("Inner");
  inner->transform()->SetParent(t->transform());
  inner->transform()->SetLocalPosition(Vector3(0));
  inner->transform()->SetLocalScale(Vector3(0.3f));
  inner->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
  inner->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kCoral));
  t->nextColorReference = inner;
  GameObject* patch = Wall("Patch", Vector3(0, 0, 3), Vector3(0.4f, 0.4f, 0.1f), Mat(kCoral));
  Run(0.6f);
  EXPECT_TRUE(t->IsActive());
  // Once the patch is gone the inner part blends with the teal wall too.
  patch->SetActive(false);
  Run(0.3f);
  EXPECT_FALSE(t->IsActive());
}

// A secondary object without a mesh filter gives the next colour only.
TEST_F(BlendingTest, SecondaryObjectWithoutMeshAddsNoTest) {
  BackWall(Mat(kTeal));
  Wall("Patch", Vector3(0, 0, 3), Vector3(0.4f, 0.4f, 0.1f), Mat(kCoral));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  GameObject* inner = GameObject::Create("Inner");
  inner->transform()->SetParent(t->transform());
  inner->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kCoral));
  t->nextColorReference = inner;
  Run(0.6f);
  EXPECT_FALSE(t->IsActive());
}

// ---- HasPossibleReceivers -------------------------------------------------------------

TEST_F(BlendingTest, PossibleReceiversNeedAWholeGroupOfTheSameSurface) {
  GameObject* teal1 = Wall("T1", Vector3(0, 0, 30), Vector3(1), Mat(kTeal));
  GameObject* teal2 = Wall("T2", Vector3(2, 0, 30), Vector3(1), Mat(kTeal));
  GameObject* coral = Wall("C", Vector3(4, 0, 30), Vector3(1), Mat(kCoral));
  BackWall(Mat(kCoral));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Frame();
  auto group = [](const std::vector<GameObject*>& gos) {
    ReceiverGroup g;
    for (auto* go : gos) g.receivers.emplace_back(go->GetComponent<Renderer>());
    return g;
  };
  t->receiverGroups = {};
  EXPECT_FALSE(t->HasPossibleReceivers());
  t->receiverGroups = {group({teal1, coral})};
  EXPECT_FALSE(t->HasPossibleReceivers());
  t->receiverGroups = {group({teal1, coral}), group({teal1, teal2})};
  EXPECT_TRUE(t->HasPossibleReceivers());
  t->receiverGroups = {group({coral}), ReceiverGroup{}};
  EXPECT_TRUE(t->HasPossibleReceivers());  // a group without members counts
}

// A target standing on its background: the vertices that touch the wall are
// in front of it (the hit lies at the vertex), not hidden behind it.
struct FlushCase {
  const char* name;
  bool perspective;
  Vector3 cameraEuler;
};

class FlushTest : public BlendingTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(FlushTest, TargetTouchingItsWallBlends) {
  const FlushCase& c = GetParam();
  camera->orthographic = !c.perspective;
  orbit->SetRotation(c.cameraEuler.y, c.cameraEuler.x);
  orbit->UpdateCameraPose(Rotation::Euler(c.cameraEuler.x, c.cameraEuler.y, 0));
  orbit->damping = 1000;  // no easing left to do
  GameObject* wall = BackWall(Mat(kTeal));
  (void)wall;
  // The cube's back face (z = 4.5) lies on the wall's front face.
  RemovalTarget* t = Target("Box", Mat(kTeal), Vector3(0.25f, 0.5f, 4.0f));
  Run(0.6f);
  EXPECT_FALSE(t->IsActive()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Views, FlushTest,
                         ::testing::Values(FlushCase{"ortho_straight", false, Vector3(0)},
                                           FlushCase{"ortho_turned", false, Vector3(10, 15, 0)},
                                           FlushCase{"perspective_straight", true, Vector3(0)},
                                           FlushCase{"perspective_turned", true, Vector3(-12, 20, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });
