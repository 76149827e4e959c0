/*
 * Checks the camera's conversions between world, viewport and screen, its rays and matrices, and
 * how the main camera is chosen. Most tests build cameras with one fixed lens through the fixture,
 * place points in camera space, carry them into the world and compare the conversions with values
 * worked out independently. Geometry is compared within tolerances, but the snapshot and
 * unprojection tests demand exact equality, so even a harmless-looking reordering of the camera's
 * arithmetic can fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "support/FieldNames.h"

using namespace engine;

namespace {

struct Pose {
  const char* name;
  Vector3 position;
  Vector3 euler;  // degrees
};

// Tests pick poses by index, and some rely on entry 0 being the identity, where camera space and
// world space coincide, so new poses belong at the end.
const Pose kPoses[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}},
    {"orbit", {3, 4, -20}, {20, -35, 0}},
    {"rolled", {-5, 2, 7}, {-60, 130, 25}},
    {"down", {0, 30, 0}, {89, 10, 0}},
};

class CameraTest : public ::testing::Test {
 protected:
  // The expected numbers below derive from this lens: a 50 degree field of view gives a half angle
  // of 25, the orthographic half height is 6, and depth runs from 0.5 to 200. The object stays in
  // the scene until it is destroyed, so loops that make many cameras remove them themselves.
  Camera* Make(const Pose& p, bool ortho) {
    GameObject* go = GameObject::Create(std::string("cam ") + p.name);
    go->transform()->SetPosition(p.position);
    go->transform()->SetEulerAngles(p.euler);
    auto* cam = go->AddComponent<Camera>();
    cam->orthographic = ortho;
    cam->fieldOfView = 50;
    cam->orthographicSize = 6;
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 200;
    return cam;
  }
  // World points spread in front of the camera: offsets in camera space.
  static Vector3 InFront(const Camera* cam, Vector3 local) {
    // Camera space here has +z pointing forward. The w of 1 makes the camera's position count.
    return Vector3(cam->cameraToWorldMatrix() * Vector4(local, 1.0f));
  }
  // Built anew for each test and alive before its body runs, so objects made by one test are not
  // seen by the next.
  Runtime rt;
};

void ExpectNear(const Vector3& a, const Vector3& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace

TEST_F(CameraTest, ProjectionRoundTripsForBothProjectionsAndSeveralPoses) {
  // Some points lie outside the view on purpose, since conversions must not clamp: at depth 3 the
  // perspective half height is 3 * tan(25) = 1.4, so y = -2 falls below the lower edge. Depths 0.6
  // and 150 come near the two ends of the range.
  const Vector3 locals[] = {{0, 0, 10}, {1.5f, -2, 3}, {-4, 3, 25}, {0.2f, 0.1f, 0.6f}, {7, -6, 150}};
  for (bool ortho : {false, true})
    for (const Pose& p : kPoses) {
      Camera* cam = Make(p, ortho);
      for (const Vector3& local : locals) {
        std::string what = std::string(p.name) + (ortho ? " ortho " : " persp ") + std::to_string(local.x) + "," +
                           std::to_string(local.y) + "," + std::to_string(local.z);
        Vector3 world = InFront(cam, local);
        Vector3 vp = cam->WorldToViewportPoint(world);
        // z is the distance along the camera's forward.
        EXPECT_NEAR(vp.z, glm::dot(world - p.position, cam->transform()->forward()), 1e-3f) << what;
        // The tolerance grows with depth because float error does: 0.002 up to depth 10, and 0.03
        // at depth 150.
        ExpectNear(cam->ViewportToWorldPoint(vp), world, 2e-3f * std::max(1.0f, local.z / 10), what + " viewport");
        Vector3 sp = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(sp.x, vp.x * Screen::width(), 1e-2f) << what;
        EXPECT_NEAR(sp.y, vp.y * Screen::height(), 1e-2f) << what;
        ExpectNear(cam->ScreenToWorldPoint(sp), world, 2e-3f * std::max(1.0f, local.z / 10), what + " screen");
      }
      GameObject::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, FrustumEdgesMapToViewportEdges) {
  // Screen 540 x 960: aspect 0.5625.
  Camera* persp = Make(kPoses[1], false);
  // Half the frustum's size at depth 12: h = 12 * tan(25) = 5.6 and w = 5.6 * 0.5625 = 3.15, so
  // (w, h) must land exactly on viewport corner (1, 1).
  float d = 12, h = d * std::tan(25 * kDeg2Rad), w = h * persp->aspect();
  ExpectNear(persp->WorldToViewportPoint(InFront(persp, {0, 0, d})), {0.5f, 0.5f, d}, 1e-4f, "centre");
  ExpectNear(persp->WorldToViewportPoint(InFront(persp, {w, h, d})), {1, 1, d}, 1e-4f, "top right");
  ExpectNear(persp->WorldToViewportPoint(InFront(persp, {-w, -h, d})), {0, 0, d}, 1e-4f, "bottom left");
  Camera* ortho = Make(kPoses[2], true);
  // The orthographic half width is 6 * 0.5625 = 3.375 at every depth, so depth 40 changes only the
  // returned z.
  float ow = 6 * ortho->aspect();
  ExpectNear(ortho->WorldToViewportPoint(InFront(ortho, {ow, -6, 40})), {1, 0, 40}, 1e-4f, "ortho bottom right");
  EXPECT_FLOAT_EQ(persp->aspect(), 540.0f / 960.0f);
}

TEST_F(CameraTest, RaysStartOnTheNearPlane) {
  // The last point has z = 7, yet its ray must still start at depth 0.5: a viewport point's z
  // plays no part in the ray.
  const Vector3 points[] = {{0.5f, 0.5f, 0}, {0, 0, 0}, {1, 1, 0}, {0.9f, 0.2f, 0}, {0.25f, 0.75f, 7}};
  for (const Pose& p : kPoses) {
    Camera* persp = Make(p, false);
    Camera* ortho = Make(p, true);
    Vector3 fwd = persp->transform()->forward();
    for (const Vector3& v : points) {
      std::string what = std::string(p.name) + " " + std::to_string(v.x) + "," + std::to_string(v.y);
      Ray r = persp->ViewportPointToRay(v);
      EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
      float cosAngle = glm::dot(r.direction, fwd);
      // A slanted ray travels further to reach the near plane. At corner (1, 1) the distance from
      // the eye is about 0.567, not 0.5.
      EXPECT_NEAR(glm::distance(r.origin, p.position), 0.5f / cosAngle, 1e-4f) << what;
      EXPECT_NEAR(glm::dot(r.origin - p.position, fwd), 0.5f, 1e-4f) << what;
      // Through the viewport point at any depth, and away from the camera.
      Vector3 far = persp->ViewportToWorldPoint({v.x, v.y, 30});
      // Walking the measured distance along the ray reaches the point only if the direction is
      // right and points forward, not backward.
      ExpectNear(r.GetPoint(glm::distance(r.origin, far)), far, 2e-3f, what + " through the point");
      ExpectNear(persp->WorldToViewportPoint(r.origin), {v.x, v.y, 0.5f}, 1e-4f, what + " origin viewport");

      Ray o = ortho->ViewportPointToRay(v);
      // Orthographic rays all run parallel to forward; only their origins differ.
      ExpectNear(o.direction, fwd, 1e-5f, what + " ortho direction");
      ExpectNear(o.origin, ortho->ViewportToWorldPoint({v.x, v.y, 0.5f}), 1e-4f, what + " ortho origin");
      EXPECT_NEAR(glm::dot(o.origin - p.position, fwd), 0.5f, 1e-4f) << what;
    }
    Ray centre = persp->ViewportPointToRay({0.5f, 0.5f, 0});
    ExpectNear(centre.direction, fwd, 1e-5f, std::string(p.name) + " centre ray");
    ExpectNear(centre.origin, p.position + fwd * 0.5f, 1e-4f, std::string(p.name) + " centre origin");
    // On the 540 x 960 screen, pixel (54, 864) is viewport point (0.1, 0.9).
    Ray viaScreen = persp->ScreenPointToRay({54, 864, 0});
    ExpectNear(viaScreen.origin, persp->ViewportPointToRay({0.1f, 0.9f, 0}).origin, 1e-4f, "screen ray");
  }
}

// A snapshot converts exactly as the camera did when it was taken (the
// blending checks' rays and verdicts must not change with it), and keeps
// doing so after the camera moves on.
TEST_F(CameraTest, SnapshotConvertsBitForBitAsTheCameraDidWhenTaken) {
  const Vector3 locals[] = {{0, 0, 10}, {1.5f, -2, 3}, {-4, 3, 25}, {0.2f, 0.1f, 0.6f}, {7, -6, 150}};
  for (bool ortho : {false, true})
    for (float nearPlane : {0.5f, 0.0f}) {  // 0: the rays' own floor of the near plane
      Camera* cam = Make(kPoses[2], ortho);
      cam->nearClipPlane = nearPlane;
      const Camera::Snapshot view = cam->TakeSnapshot();
      std::vector<Vector3> points;
      std::vector<Ray> rays;
      for (const Vector3& local : locals) {
        const Vector3 vp = cam->WorldToViewportPoint(InFront(cam, local));
        points.push_back(vp);
        rays.push_back(cam->ViewportPointToRay(vp));
        // Exact comparison without a tolerance: the snapshot has to go through the same arithmetic
        // as the camera.
        EXPECT_EQ(view.WorldToViewportPoint(InFront(cam, local)), vp);
        EXPECT_EQ(view.ViewportPointToRay(vp).origin, rays.back().origin);
        EXPECT_EQ(view.ViewportPointToRay(vp).direction, rays.back().direction);
      }
      cam->transform()->SetPosition(Vector3(9, 9, 9));
      cam->fieldOfView = 80;
      for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(view.ViewportPointToRay(points[i]).origin, rays[i].origin);
        // Proves that the camera's own rays really changed, so the match above is not just the
        // result of an unmoved camera. With an orthographic camera the new position does this, as
        // the field of view has no effect there.
        EXPECT_NE(cam->ViewportPointToRay(points[i]).origin, rays[i].origin);
      }
      GameObject::DestroyImmediate(cam->gameObject());
    }
}

// The ray through a viewport point starts on the near plane and runs
// through the point one unit deeper, both found by unprojecting the near and
// far points of the screen point in double precision. The camera's own
// conversion must give exactly that ray (the level traces depend on it), here
// written out step by step, over many points in and around the view.
TEST_F(CameraTest, ViewportRaysAreBitForBitTheUnprojectedNearToDeeperLine) {
  // Unprojects the clip-space near point (z = -1) and far point (z = 1), divides each by its w,
  // then interpolates along that line to view depth z. When both have practically the same depth
  // it returns the near point instead of dividing by zero.
  auto atDepth = [](const glm::dmat4& inv, float nx, float ny, float z) {
    glm::dvec4 a = inv * glm::dvec4(nx, ny, -1.0, 1.0);
    glm::dvec4 b = inv * glm::dvec4(nx, ny, 1.0, 1.0);
    glm::dvec3 pa = glm::dvec3(a) / a.w, pb = glm::dvec3(b) / b.w;
    double dz = pb.z - pa.z;
    if (std::fabs(dz) < 1e-12) return Vector3(pa);
    return Vector3(pa + (pb - pa) * ((z - pa.z) / dz));
  };
  // A fixed seed and a hand-written generator give the same number sequence on every run. Unsigned
  // overflow wraps by definition.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result is in [0, 1) and never rounds up to 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (size_t pose = 0; pose < std::size(kPoses); ++pose)
    for (bool ortho : {false, true})
      for (float nearPlane : {0.3f, 0.0f}) {
        Camera* cam = Make(kPoses[pose], ortho);
        cam->nearClipPlane = nearPlane;
        const glm::dmat4 inv = glm::inverse(glm::dmat4(cam->projectionMatrix()));
        const Matrix4x4 toWorld = cam->cameraToWorldMatrix();
        // Mirrors the camera's floor: a perspective near plane of 0 becomes 0.0001, while an
        // orthographic one stays 0. The two must change together.
        const float n = !ortho && !(nearPlane > 1e-4f) ? 1e-4f : nearPlane;
        const Camera::Snapshot view = cam->TakeSnapshot();
        for (int i = 0; i < 2000; ++i) {
          // x and y span -0.2 to 1.2, so points just outside the view are covered. The random z
          // must have no effect, as the expected ray ignores it.
          const Vector3 vp(next() * 1.4f - 0.2f, next() * 1.4f - 0.2f, next() * 50.0f);
          const float nx = vp.x * 2.0f - 1.0f, ny = vp.y * 2.0f - 1.0f;
          const Vector3 a = atDepth(inv, nx, ny, n), b = atDepth(inv, nx, ny, n + 1.0f);
          // The origin is transformed with w = 1 and the direction with w = 0, so the camera's
          // position moves the first but not the second.
          const Ray expected(Vector3(toWorld * Vector4(a, 1.0f)), Vector3(toWorld * Vector4(b - a, 0.0f)));
          const Ray ray = view.ViewportPointToRay(vp);
          // Fatal, so one wrong formula reports its first mismatch instead of thousands.
          ASSERT_EQ(ray.origin, expected.origin) << pose << ortho << nearPlane << " " << i;
          ASSERT_EQ(ray.direction, expected.direction) << pose << ortho << nearPlane << " " << i;
          ASSERT_EQ(cam->ViewportPointToRay(vp).direction, expected.direction);
        }
        GameObject::DestroyImmediate(cam->gameObject());
      }
}

TEST_F(CameraTest, GlProjectionMapsNearToMinusWAndFarToPlusW) {
  for (bool ortho : {false, true}) {
    Camera* cam = Make(kPoses[0], ortho);
    Matrix4x4 p = cam->projectionMatrix();
    // Depths 0.5 and 200 are the near and far planes. Before the division by w, the GL limits of
    // -1 and 1 read as z = -w and z = w; x and y are arbitrary, as they must not influence depth.
    Vector4 nearClip = p * Vector4(0.3f, -0.2f, 0.5f, 1);
    Vector4 farClip = p * Vector4(-1, 2, 200, 1);
    EXPECT_NEAR(nearClip.z, -nearClip.w, 1e-5f) << ortho;
    EXPECT_NEAR(farClip.z, farClip.w, 1e-3f) << ortho;
    if (!ortho) {
      EXPECT_NEAR(nearClip.w, 0.5f, 1e-6f);  // w is the view depth
    }
    // Up stays up and right stays right: no mirror in x or y.
    Vector4 upRight = p * Vector4(0.1f, 0.1f, 10, 1);
    EXPECT_GT(upRight.x / upRight.w, 0);
    EXPECT_GT(upRight.y / upRight.w, 0);
  }
}

TEST_F(CameraTest, ObliqueMatrixPutsTheNearPlaneOnTheClipPlane) {
  // With the identity pose, a plane written in camera space has the same numbers in world space.
  Camera* cam = Make(kPoses[0], false);
  // A tilted plane in front of the camera, normal facing away from it.
  Vector3 n = glm::normalize(Vector3(0.3f, 0.2f, 1));
  Vector3 onPlane(0.4f, -0.3f, 6);
  // The plane is stored as normal and offset, so that the dot product with (point, 1) is 0 on it
  // and positive beyond it. Here the offset is about -5.7.
  Vector4 plane(n, -glm::dot(n, onPlane));
  Matrix4x4 ob = cam->CalculateObliqueMatrix(plane);
  Vector4 c = ob * Vector4(onPlane, 1);
  EXPECT_NEAR(c.z, -c.w, 1e-3f * c.w);
  // Half a unit towards the camera must be clipped although it lies well past the ordinary near
  // plane; two units beyond must be kept.
  Vector4 behind = ob * Vector4(onPlane - n * 0.5f, 1);
  EXPECT_LT(behind.z, -behind.w);
  Vector4 beyond = ob * Vector4(onPlane + n * 2.0f, 1);
  EXPECT_GT(beyond.z, -beyond.w);
  EXPECT_LT(beyond.z, beyond.w);
  // x, y and w rows unchanged: the same points land at the same place on screen.
  Matrix4x4 p = cam->projectionMatrix();
  for (int col = 0; col < 4; ++col) {
    // glm indexes the column first, so [col][0] walks the x row and [col][3] the w row.
    EXPECT_FLOAT_EQ(ob[col][0], p[col][0]);
    EXPECT_FLOAT_EQ(ob[col][3], p[col][3]);
  }
  // Installed as the projection, rays and projections follow it.
  cam->SetProjectionMatrix(ob);
  Vector3 world(1, 1, 20);
  Vector3 vp = cam->WorldToViewportPoint(world);
  ExpectNear(cam->ViewportToWorldPoint(vp), world, 1e-2f, "oblique round trip");
}

TEST_F(CameraTest, OverriddenViewMatrixDrivesConversions) {
  Camera* cam = Make(kPoses[0], false);
  // The second camera only lends its view matrix; the first one's transform stays at the identity,
  // so any result that matches the orbit pose must come from the override.
  Matrix4x4 other = Make(kPoses[1], false)->worldToCameraMatrix();
  cam->SetWorldToCameraMatrix(other);
  Vector3 world(2, 3, 5);
  Vector3 vp = cam->WorldToViewportPoint(world);
  ExpectNear(cam->ViewportToWorldPoint(vp), world, 1e-3f, "override");
  // The last column of a camera-to-world matrix is the camera's position.
  ExpectNear(Vector3(cam->cameraToWorldMatrix()[3]), kPoses[1].position, 1e-4f, "camera position");
  cam->ResetWorldToCameraMatrix();
  ExpectNear(Vector3(cam->cameraToWorldMatrix()[3]), kPoses[0].position, 1e-6f, "reset");
}

TEST_F(CameraTest, AspectFollowsTheScreenUnlessSet) {
  Camera* cam = Make(kPoses[0], false);
  Screen::SetResolution(1920, 1080);
  EXPECT_FLOAT_EQ(cam->aspect(), 1920.0f / 1080.0f);
  cam->SetAspect(2);
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  // Zero removes the explicit aspect and goes back to following the screen.
  cam->SetAspect(0);
  EXPECT_FLOAT_EQ(cam->aspect(), 1920.0f / 1080.0f);
  // A camera drawing into a texture takes its shape and pixels, not the screen's.
  RenderTexture target(300, 100);
  cam->targetTexture = &target;
  EXPECT_EQ(cam->pixelWidth(), 300);
  EXPECT_FLOAT_EQ(cam->aspect(), 3);
  const Vector3 centre = cam->WorldToScreenPoint(InFront(cam, {0, 0, 10}));
  EXPECT_NEAR(centre.x, 150, 1e-3f);
  EXPECT_NEAR(centre.y, 50, 1e-3f);
  // The camera holds a plain pointer to a local object, so it is detached before that object goes
  // out of scope.
  cam->targetTexture = nullptr;
  EXPECT_FLOAT_EQ(cam->aspect(), 1920.0f / 1080.0f);
  // Bad fields give a usable projection, not NaNs.
  cam->nearClipPlane = 0;
  cam->farClipPlane = -5;
  cam->fieldOfView = 0;
  Matrix4x4 m = cam->projectionMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(m[i][j]));
}

TEST_F(CameraTest, MainIsTheFirstEnabledMainCameraAndFollowsChanges) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = Make(kPoses[0], false);
  Camera* b = Make(kPoses[1], false);
  Camera* c = Make(kPoses[2], false);
  EXPECT_EQ(Camera::main(), a);
  // Disabling the component and deactivating its object both disqualify a camera, and the next one
  // in creation order takes over.
  a->set_enabled(false);
  EXPECT_EQ(Camera::main(), b);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), c);
  c->isMain = false;  // the cached camera stops qualifying: seen at once
  EXPECT_EQ(Camera::main(), nullptr);
  b->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), b);
  GameObject::DestroyImmediate(b->gameObject());
  // The destroyed camera was the current answer, so this also shows that no stale pointer is
  // handed out. The two left do not qualify: a is disabled and c is not marked main.
  EXPECT_EQ(Camera::main(), nullptr);
  a->set_enabled(true);
  EXPECT_EQ(Camera::main(), a);
  // A lower depth draws first.
  a->depth = 5;
  c->depth = -1;
  // The list still holds c, whose isMain is false: that flag matters for main() but not here.
  // Depth -1 comes before 5 although a was created first.
  auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], c);
  EXPECT_EQ(all[1], a);
}

TEST_F(CameraTest, RegisteredWithItsFields) {
  EXPECT_TRUE(ComponentRegistry::Has("Camera"));
  auto cam = ComponentRegistry::Create("Camera");
  ASSERT_TRUE(cam);
  std::vector<std::string> want = {
      "orthographic",    "fieldOfView", "orthographicSize", "aspect", "nearClipPlane", "farClipPlane",
      "backgroundColor", "clearFlags",  "cullingMask",      "depth",  "isMain"};
  // Order counts as well as names, so adding, renaming or moving a registered field means updating
  // this list.
  EXPECT_EQ(testfields::FieldNames(*cam), want);
}

TEST_F(CameraTest, RenderWithoutRendererWarns) {
  LogCapture log;
  // Rendering without a renderer has to return normally and leave a message, not crash.
  Make(kPoses[0], false)->Render();
  EXPECT_TRUE(log.ContainsSubstring("Camera.Render: no renderer is installed"));
}
