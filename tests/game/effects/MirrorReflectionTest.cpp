// The planar mirror: its reflection matrix and clipping plane, and the
// reflection cameras and texture it keeps (all without GL: the reflection
// camera's drawing itself is checked by the screenshot tests).
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Skybox.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/render/internal/RenderInternal.h"
#include "game/RoomFixture.h"
#include "game/effects/MirrorReflection.h"

using namespace engine;

namespace {

Vector3 Apply(const Matrix4x4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1)); }

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

struct ReflectCase {
  Vector4 plane;
  Vector3 point, want;
};

class ReflectionMatrixTest : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(ReflectionMatrixTest, MirrorsPointsInThePlane) {
  const auto& c = GetParam();
  const Matrix4x4 r = MirrorReflection::CalculateReflectionMatrix(c.plane);
  ExpectNear(Apply(r, c.point), c.want);
  ExpectNear(Apply(r, Apply(r, c.point)), c.point);  // twice is once nothing
  EXPECT_NEAR(glm::determinant(r), -1, 1e-5f) << "a reflection turns the winding over";
}

const float kS = 0.70710678f;
INSTANTIATE_TEST_SUITE_P(
    Planes, ReflectionMatrixTest,
    ::testing::Values(ReflectCase{Vector4(0, 1, 0, 0), Vector3(1, 2, 3), Vector3(1, -2, 3)},    // floor y = 0
                      ReflectCase{Vector4(0, 1, 0, -1), Vector3(1, 3, 3), Vector3(1, -1, 3)},   // y = 1
                      ReflectCase{Vector4(1, 0, 0, 2), Vector3(0, 5, 0), Vector3(-4, 5, 0)},    // x = -2
                      ReflectCase{Vector4(kS, kS, 0, 0), Vector3(1, 0, 7), Vector3(0, -1, 7)},  // diagonal
                      ReflectCase{Vector4(0, 0, 1, -5), Vector3(2, 2, 5), Vector3(2, 2, 5)}));  // on the plane

// The clipping plane in camera space: through the offset point, along the
// normal as the camera sees it.
TEST(MirrorPlaneTest, CameraSpacePlaneGoesThroughTheOffsetPoint) {
  const Vector4 p = MirrorReflection::CameraSpacePlane(Matrix4x4(1.0f), Vector3(0, 1, 0), Vector3(0, 1, 0), 1, 0.07f);
  EXPECT_NEAR(p.x, 0, 1e-6f);
  EXPECT_NEAR(p.y, 1, 1e-6f);
  EXPECT_NEAR(p.w, -1.07f, 1e-6f);
  // A view moved 10 along +Z: the plane keeps its height.
  const Matrix4x4 view = glm::translate(Matrix4x4(1.0f), Vector3(0, 0, 10));
  const Vector4 q = MirrorReflection::CameraSpacePlane(view, Vector3(0, 1, 0), Vector3(0, 1, 0), -1, 0);
  EXPECT_NEAR(q.y, -1, 1e-6f) << "side sign -1 keeps the other side";
  EXPECT_NEAR(q.w, 1, 1e-6f);
}

class MirrorTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    camera->orthographic = false;
    cameraObject->transform()->SetPosition(Vector3(0, 3, -8));
    floor = Wall("Floor", Vector3(0, 0, 0), Vector3(10, 0.1f, 10), Mat(Color(0.5f, 0.5f, 0.5f, 1), "Quindle/Mirror"));
    mirror = floor->AddComponent<MirrorReflection>();
    Frame();
  }
  // What the renderer does before `viewer` draws the floor.
  void RenderWith(Camera* viewer) {
    RenderInternal::SetCurrentCamera(viewer);
    mirror->OnWillRenderObject();
    RenderInternal::SetCurrentCamera(nullptr);
  }
  GameObject* floor = nullptr;
  MirrorReflection* mirror = nullptr;
};

// The reflection camera looks through the viewer's view times the reflection
// matrix, with an oblique projection whose near plane lies on the mirror
// (pushed up by the offset); it never shows layer 4 and draws into the
// square texture.
TEST_F(MirrorTest, ReflectionCameraSeesTheMirroredViewClippedAtTheMirror) {
  mirror->m_ReflectLayers = -1;
  RenderWith(camera);
  Camera* r = mirror->ReflectionCameraFor(camera);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->enabled()) << "draws on request only";
  EXPECT_FALSE(r->isMain);
  EXPECT_TRUE(r->gameObject()->dontSave);
  EXPECT_NE(r->gameObject()->GetComponent<Skybox>(), nullptr);
  const Matrix4x4 reflect =
      MirrorReflection::CalculateReflectionMatrix(Vector4(0, 1, 0, -0.0f - mirror->m_ClipPlaneOffset));
  const Matrix4x4 want = camera->worldToCameraMatrix() * reflect;
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r->worldToCameraMatrix()[c][k], want[c][k], 1e-4f);
  // A point just above the clipping plane is in front of the near plane, one
  // just below is behind it.
  const Matrix4x4 vp = r->projectionMatrix() * r->worldToCameraMatrix();
  auto ndcZ = [&](const Vector3& p) {
    Vector4 clip = vp * Vector4(p, 1);
    return clip.z / clip.w;
  };
  EXPECT_GT(ndcZ(Vector3(0.5f, 0.2f, 1)), -1);
  EXPECT_LT(ndcZ(Vector3(0.5f, -0.1f, 1)), -1);
  EXPECT_EQ(r->cullingMask & (1 << MirrorReflection::kHiddenLayer), 0);
  EXPECT_EQ(r->cullingMask | (1 << MirrorReflection::kHiddenLayer), -1);
  ASSERT_NE(mirror->m_ReflectionTexture, nullptr);
  EXPECT_EQ(r->targetTexture, mirror->m_ReflectionTexture.get());
  EXPECT_EQ(mirror->m_ReflectionTexture->width(), 256);
  EXPECT_EQ(mirror->m_ReflectionTexture->height(), 256);
  EXPECT_EQ(mirror->m_ReflectionTexture->depth(), 16);
  ExpectNear(r->transform()->position(), camera->transform()->position(), 1e-4f);
  EXPECT_EQ(floor->GetComponent<Renderer>()->sharedMaterial()->GetTexture("_ReflectionTex").get(),
            mirror->m_ReflectionTexture.get());
  EXPECT_FALSE(MirrorReflection::s_InsideRendering);
}

// Layer 4 stays out whatever the mask asks; other layers follow the mask.
TEST_F(MirrorTest, ReflectLayersWithoutLayerFour) {
  mirror->m_ReflectLayers = (1 << 0) | (1 << 4) | (1 << 7);
  RenderWith(camera);
  EXPECT_EQ(mirror->ReflectionCameraFor(camera)->cullingMask, (1 << 0) | (1 << 7));
}

// Two cameras: two reflection cameras, one texture; a new size makes a new
// texture on the next render; disabling destroys both.
TEST_F(MirrorTest, CamerasPerViewerOneTextureRemadeOnResize) {
  GameObject* second = GameObject::Create("Second");
  auto* other = second->AddComponent<Camera>();
  other->isMain = false;
  RenderWith(camera);
  RenderWith(other);
  Camera* a = mirror->ReflectionCameraFor(camera);
  Camera* b = mirror->ReflectionCameraFor(other);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(mirror->m_ReflectionCameras.size(), 2u);
  EXPECT_EQ(a->targetTexture, b->targetTexture);

  auto before = mirror->m_ReflectionTexture;
  mirror->m_TextureSize = 128;
  RenderWith(camera);
  EXPECT_NE(mirror->m_ReflectionTexture, before);
  EXPECT_EQ(mirror->m_ReflectionTexture->width(), 128);
  EXPECT_EQ(mirror->m_OldReflectionTextureSize, 128);

  Handle<Camera> ha(a);
  mirror->set_enabled(false);
  EXPECT_FALSE(ha);
  EXPECT_TRUE(mirror->m_ReflectionCameras.empty());
  EXPECT_EQ(mirror->m_ReflectionTexture, nullptr);
}

// No reflection: the renderer disabled or without a material, the component
// disabled, or another mirror rendering right now.
TEST_F(MirrorTest, NothingRendersWithoutAnEnabledRendererOrInsideAReflection) {
  auto* renderer = floor->GetComponent<MeshRenderer>();
  renderer->set_enabled(false);
  RenderWith(camera);
  EXPECT_TRUE(mirror->m_ReflectionCameras.empty());
  renderer->set_enabled(true);
  auto material = renderer->sharedMaterial();
  renderer->SetSharedMaterials({});
  RenderWith(camera);
  EXPECT_TRUE(mirror->m_ReflectionCameras.empty());
  renderer->SetSharedMaterial(material);
  MirrorReflection::s_InsideRendering = true;
  RenderWith(camera);
  EXPECT_TRUE(mirror->m_ReflectionCameras.empty());
  MirrorReflection::s_InsideRendering = false;
  RenderWith(camera);
  EXPECT_EQ(mirror->m_ReflectionCameras.size(), 1u);
}

// A material without "_ReflectionTex" is left untouched.
TEST_F(MirrorTest, MaterialsWithoutTheTexturePropertyAreLeftAlone) {
  auto flat = Mat(Color(0.3f, 0.3f, 0.3f, 1));
  const uint64_t version = flat->version();
  floor->GetComponent<MeshRenderer>()->SetSharedMaterials({flat, Mat(Color::White(), "Quindle/Mirror")});
  RenderWith(camera);
  EXPECT_EQ(flat->version(), version);
  EXPECT_EQ(floor->GetComponent<MeshRenderer>()->sharedMaterials()[1]->GetTexture("_ReflectionTex").get(),
            mirror->m_ReflectionTexture.get());
}

// The reflection camera copies what the viewer sees with.
// The reflection camera draws only the part of its texture the mirror shows
// the viewer: the mirror's box as seen, a little more; all of it while the
// box reaches behind the viewer.
TEST_F(MirrorTest, ReflectionCameraDrawsOnlyWhatTheMirrorShows) {
  RenderWith(camera);
  Camera* r = mirror->ReflectionCameraFor(camera);
  const Vector4 rect = r->drawnRect;
  EXPECT_GE(rect.x, 0);
  EXPECT_GE(rect.y, 0);
  EXPECT_LE(rect.x + rect.z, 1 + 1e-6f);
  EXPECT_LE(rect.y + rect.w, 1 + 1e-6f);
  EXPECT_LT(rect.w, 0.9f) << "the floor seen from above and behind covers part of the screen only";
  const Bounds box = floor->GetComponent<Renderer>()->bounds();
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner(i & 1 ? box.max().x : box.min().x, i & 2 ? box.max().y : box.min().y,
                         i & 4 ? box.max().z : box.min().z);
    const Vector3 seen = camera->WorldToViewportPoint(corner);
    SCOPED_TRACE("corner " + std::to_string(i));
    if (seen.x < 0 || seen.x > 1 || seen.y < 0 || seen.y > 1) continue;  // off screen
    EXPECT_GT(seen.x, rect.x);
    EXPECT_LT(seen.x, rect.x + rect.z);
    EXPECT_GT(seen.y, rect.y);
    EXPECT_LT(seen.y, rect.y + rect.w);
  }
  cameraObject->transform()->SetPosition(Vector3(0, 3, 0));  // above the middle of the floor
  RenderWith(camera);
  EXPECT_EQ(r->drawnRect, Vector4(0, 0, 1, 1));
}

TEST_F(MirrorTest, ReflectionCameraCopiesTheViewersSettings) {
  camera->fieldOfView = 42;
  camera->nearClipPlane = 0.5f;
  camera->farClipPlane = 77;
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.1f, 0.2f, 0.3f, 1);
  RenderWith(camera);
  Camera* r = mirror->ReflectionCameraFor(camera);
  EXPECT_FLOAT_EQ(r->fieldOfView, 42);
  EXPECT_FLOAT_EQ(r->nearClipPlane, 0.5f);
  EXPECT_FLOAT_EQ(r->farClipPlane, 77);
  EXPECT_EQ(r->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_EQ(r->backgroundColor, camera->backgroundColor);
  EXPECT_FLOAT_EQ(r->aspect(), camera->aspect());
}
