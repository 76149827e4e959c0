#pragma once
// Camera module: the component that looks at the scene, its matrices, and the
// conversions between world, viewport and screen points.
//
// Depends on the scene core (Component, Transform) and on Screen for the
// pixel size and the default aspect. Start reading at Camera::main() and the
// projection calls; the renderer reads the matrices.
//
// Spaces:
//   camera (view) space  left-handed like the world: +X right, +Y up, +Z the
//                        camera's forward. Only the camera's position and
//                        rotation count; its scale is ignored.
//   clip space           OpenGL: x, y, z in [-w, w], with w = the view-space
//                        depth; the near plane maps to z = -w, the far plane
//                        to z = +w. The projection matrix therefore carries the
//                        flip from our left-handed view space to OpenGL's
//                        right-handed convention.
//   viewport             x, y from 0 to 1 across the screen, origin bottom
//                        left; z = distance in world units along the camera's
//                        forward (view-space z).
//   screen               pixels, origin bottom left, Screen::width() by
//                        Screen::height(); z as for the viewport.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Ray.h"
#include "engine/scene/Component.h"

namespace engine {

class RenderTexture;
class CommandBuffer;
enum class CameraEvent;

// What the camera clears its target with before drawing.
enum class CameraClearFlags : int32_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
template <>
struct EnumNames<CameraClearFlags> {
  static constexpr std::pair<int, const char*> values[] = {
      {1, "Skybox"}, {2, "SolidColor"}, {3, "Depth"}, {4, "Nothing"}};
};

class Camera final : public Component {
  QUINDLE_COMPONENT(Camera)
 public:
  // ---- editor-set fields --------------------------------------------------
  bool orthographic = false;
  float fieldOfView = 60.0f;      // vertical, degrees (perspective)
  float orthographicSize = 5.0f;  // half the view height, world units (orthographic)
  float nearClipPlane = 0.3f;     // world units along forward
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  int32_t cullingMask = -1;  // layer bits that the camera draws
  float depth = 0;           // drawing order: lower depth draws first
  // Candidate for Camera::main().
  bool isMain = true;

  void VisitFields(FieldVisitor& v) override;

  // Width / height. The drawn target's (see pixelWidth) unless set; SetAspect
  // of 0 or less returns to the target's.
  float aspect() const;
  void SetAspect(float widthOverHeight);
  void ResetAspect() { aspect_ = 0; }
  bool hasAspectOverride() const { return aspect_ > 0; }

  // The drawn target's size in pixels: targetTexture's when set, else the
  // screen's. Screen-point conversions work in these pixels.
  int pixelWidth() const;
  int pixelHeight() const;
  // Set by the renderer or by code that draws this camera into a texture; not owned.
  RenderTexture* targetTexture = nullptr;
  // At most this many samples per pixel in its picture (0: no limit; the
  // renderer's setting, the quality level's by default, otherwise). A
  // mirror's camera needs fewer than the screen.
  int32_t maxMsaaSamples = 0;
  // A camera drawing into a targetTexture that nothing else draws into may
  // keep the picture it left there while nothing it would draw has changed:
  // its view, the sky, and every renderer it draws (transform, mesh,
  // materials and their textures). Particles, debug lines, command buffers,
  // components of its own that take part in drawing, and textures that are
  // drawn into make it draw every time. A mirror's camera keeps its picture
  // while the room stands still.
  bool keepUnchangedPicture = false;
  // The part of the target the camera draws, in viewport units (x, y of the
  // lower left corner, width, height); the rest keeps what it held. All of
  // it by default. A mirror's camera draws only what the mirror shows of
  // its picture.
  Vector4 drawnRect{0, 0, 1, 1};

  // ---- matrices -----------------------------------------------------------
  // World to camera space (see the banner). Computed from the transform unless set.
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& m);
  void ResetWorldToCameraMatrix() { hasView_ = false; }
  Matrix4x4 cameraToWorldMatrix() const;
  // Camera space to OpenGL clip space. Computed from the fields unless set.
  // Out-of-range fields are answered with safe values (near > 0 for
  // perspective, far > near, field of view in (0, 180), size and aspect > 0).
  Matrix4x4 projectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix() { hasProjection_ = false; }
  // The current projection with its near plane replaced by `clipPlane`
  // (a, b, c, d in camera space; points with a*x + b*y + c*z + d >= 0 are
  // kept). The camera should lie on the negative side, as for a mirror plane
  // seen from the front. Does not change the camera.
  Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

  // ---- conversions (see the banner for the spaces) ---------------------------
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // Rays through a viewport or screen point (z ignored). The origin lies on
  // the near plane: perspective, the near-plane point through that viewport
  // point, direction away from the camera position; orthographic, the same
  // near-plane point, direction = the camera's forward.
  Ray ViewportPointToRay(const Vector3& viewport) const;
  Ray ScreenPointToRay(const Vector3& screen) const;

  class Snapshot;
  // The camera's matrices as they are now, for converting many points in a
  // row (the blending checks project every vertex of a target): the same
  // answers as the camera's own conversions as long as the camera, its
  // transform and the screen stay as they were.
  Snapshot TakeSnapshot() const;

  // ---- finding cameras ----------------------------------------------------------
  // The first enabled camera with isMain on an active object, in type-search
  // order (persistent scene first, then the active scene, hierarchy order);
  // nullptr when there is none. Cached: the answer is recomputed when a camera
  // is enabled, disabled or destroyed, when the cached one stops qualifying,
  // and once per frame (so a change of isMain or of the hierarchy order on
  // another camera shows from the next frame on).
  static Camera* main();
  // Every enabled camera on an active object, ordered by depth (ties keep the
  // type-search order).
  static std::vector<Camera*> allCameras();
  // The camera drawing right now (between OnPreRender and OnPostRender); nullptr otherwise.
  static Camera* current();

  // Draws this camera once, now, through the renderer's handler (for cameras
  // kept disabled that draw on request). Does nothing, with a warning, when
  // no renderer is installed.
  void Render();

  // ---- command buffers (CommandBuffer.h) -----------------------------------
  // Attaches `buffer` at `event`; the renderer plays it each time this camera
  // draws. The camera keeps it alive. Attaching the same buffer twice plays
  // it twice, as asked.
  void AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer);
  // Detaches every attachment of `buffer` at `event`.
  void RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer);
  void RemoveAllCommandBuffers() { commandBuffers_.clear(); }
  // The buffers attached at `event`, in attachment order.
  std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent event) const;
  int commandBufferCount() const { return static_cast<int>(commandBuffers_.size()); }

  using RenderHandler = std::function<void(Camera&)>;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct RenderInternal;  // engine/render/internal/RenderInternal.h
  static void SetCurrent(Camera* cam);
  static void SetRenderHandler(RenderHandler handler);
  // Point of view space on the line through normalised device x, y at view
  // depth z; `inverseProjection` is the inverse of projectionMatrix().
  static Vector3 ViewPointAtDepth(const glm::dmat4& inverseProjection, float ndcX, float ndcY, float z);
  // Matrices derived from the transform and the fields, remembered until
  // either changes: projections run per vertex in the blending checks.
  struct Derived {
    bool valid = false;
    uint32_t transformChange = 0;
    float fov = 0, size = 0, nearPlane = 0, farPlane = 0, aspect = 0;
    bool ortho = false;
    Matrix4x4 view{1.0f}, projection{1.0f}, viewProjection{1.0f}, cameraToWorld{1.0f};
    glm::dmat4 inverseProjection{1.0};
  };
  const Derived& DerivedMatrices() const;
  static Vector3 WorldToViewportPoint(const Derived& d, const Vector3& world);
  static Ray ViewportPointToRay(const Derived& d, const Vector3& viewport);
  mutable Derived derived_;
  float aspect_ = 0;  // 0: the screen's
  bool hasView_ = false;
  bool hasProjection_ = false;
  Matrix4x4 view_{1.0f};
  Matrix4x4 projection_{1.0f};
  std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> commandBuffers_;
};

class Camera::Snapshot {
 public:
  Vector3 WorldToViewportPoint(const Vector3& world) const { return Camera::WorldToViewportPoint(d_, world); }
  Ray ViewportPointToRay(const Vector3& viewport) const { return Camera::ViewportPointToRay(d_, viewport); }
  // World position of the camera.
  Vector3 position() const { return Vector3(d_.cameraToWorld[3]); }

 private:
  friend class Camera;
  explicit Snapshot(const Derived& d) : d_(d) {}
  Derived d_;
};

}  // namespace engine
