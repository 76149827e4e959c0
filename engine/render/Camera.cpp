#include "engine/render/Camera.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/TransformInternal.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Camera)

namespace {

// The main-camera cache lives with the runtime, so each run starts clean.
// Enabling, disabling or destroying a camera makes it stale (frame -1).
struct MainCameraCache {
  Handle<Camera> camera;
  int frame = -1;
};

// The camera drawing now and the renderer's entry point, per runtime.
struct CameraRendering {
  Handle<Camera> current;
  Camera::RenderHandler renderHandler;
};

CameraRendering* Rendering(bool make) {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  return make ? &rt->ServiceOrAdd<CameraRendering>() : rt->Service<CameraRendering>();
}

void MainCameraChanged() {
  if (auto* cache = Runtime::CurrentService<MainCameraCache>()) cache->frame = -1;
}

bool Qualifies(const Camera* c) { return c && c->isMain && c->isActiveAndEnabled(); }

}  // namespace

void Camera::VisitFields(FieldVisitor& v) {
  v.Field("orthographic", orthographic);
  v.Field("fieldOfView", fieldOfView);
  v.Field("orthographicSize", orthographicSize);
  v.Field("aspect", aspect_);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
  v.Field("backgroundColor", backgroundColor);
  v.Field("clearFlags", clearFlags);
  v.Field("cullingMask", cullingMask);
  v.Field("depth", depth);
  v.Field("isMain", isMain);
}

void Camera::OnEnable() { MainCameraChanged(); }
void Camera::OnDisable() {
  MainCameraChanged();
  if (CameraRendering* r = Rendering(false); r && r->current.Get() == this) r->current.Reset();
}
void Camera::OnDestroy() { MainCameraChanged(); }

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

void Camera::SetAspect(float widthOverHeight) { aspect_ = widthOverHeight > 0 ? widthOverHeight : 0; }

int Camera::pixelWidth() const { return targetTexture ? std::max(targetTexture->width(), 1) : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? std::max(targetTexture->height(), 1) : Screen::height(); }

// ---- matrices -------------------------------------------------------------

Matrix4x4 Camera::cameraToWorldMatrix() const {
  if (hasView_) return glm::inverse(view_);
  const Transform* t = transform();
  if (!t) return Matrix4x4(1.0f);
  return Vec::TRS(t->position(), t->rotation(), Vector3(1));
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (hasView_) return view_;
  const Transform* t = transform();
  if (!t) return Matrix4x4(1.0f);
  // Inverse of a rigid motion: transpose the rotation, rotate the negated position.
  Quaternion inv = glm::inverse(t->rotation());
  return Vec::TRS(inv * -t->position(), inv, Vector3(1));
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
  view_ = m;
  hasView_ = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  hasProjection_ = true;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (hasProjection_) return projection_;
  float a = aspect();
  if (!(a > 0) || !std::isfinite(a)) a = 1;
  float n = nearClipPlane, f = farClipPlane;
  if (orthographic) {
    float s = orthographicSize;
    if (!(std::fabs(s) > 1e-6f)) s = 1e-6f;
    if (!(f > n + 1e-4f)) f = n + 1e-4f;
    // orthoLH_NO: view +Z forward, near -> z = -1, far -> z = +1.
    return glm::orthoLH_NO(-s * a, s * a, -s, s, n, f);
  }
  if (!(n > 1e-4f)) n = 1e-4f;
  if (!(f > n + 1e-4f)) f = n + 1e-4f;
  float fov = Mathf::Clamp(fieldOfView, 1e-2f, 179.0f);
  // perspectiveLH_NO: w = view z, near -> z = -w, far -> z = +w.
  return glm::perspectiveLH_NO(fov * kDeg2Rad, a, n, f);
}

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
  // Move the near plane onto the clip plane and pick the scale that keeps the
  // far plane through the frustum corner opposite the plane, so depth
  // precision is spent on what is left. Works in the projection's own camera
  // space, so the handedness does not matter.
  glm::dmat4 p(projectionMatrix());
  glm::dvec4 c(clipPlane);
  auto sgn = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
  glm::dvec4 q = glm::inverse(p) * glm::dvec4(sgn(c.x), sgn(c.y), 1.0, 1.0);
  double cq = glm::dot(c, q);
  if (std::fabs(cq) < 1e-12) {
    Log::Warning(
        "Camera.CalculateObliqueMatrix: the clip plane passes through the far corner; projection left as it is");
    return Matrix4x4(p);
  }
  glm::dvec4 scaled = c * (2.0 / cq);
  // glm is column-major: row i is (m[0][i], m[1][i], m[2][i], m[3][i]).
  for (int col = 0; col < 4; ++col) p[col][2] = scaled[col] - p[col][3];
  return Matrix4x4(p);
}

// ---- conversions ----------------------------------------------------------

Vector3 Camera::ViewPointAtDepth(const glm::dmat4& inv, float ndcX, float ndcY, float z) {
  glm::dvec4 a = inv * glm::dvec4(ndcX, ndcY, -1.0, 1.0);
  glm::dvec4 b = inv * glm::dvec4(ndcX, ndcY, 1.0, 1.0);
  glm::dvec3 pa = glm::dvec3(a) / a.w, pb = glm::dvec3(b) / b.w;
  double dz = pb.z - pa.z;
  if (std::fabs(dz) < 1e-12) return Vector3(pa);
  return Vector3(pa + (pb - pa) * ((z - pa.z) / dz));
}

const Camera::Derived& Camera::DerivedMatrices() const {
  Derived& d = derived_;
  const Transform* t = transform();
  uint32_t change = t ? TransformInternal::ChangeCount(*t) : 0;
  float a = aspect();
  // Overridden matrices are rare (mirrors): no cache for them.
  bool same = d.valid && !hasView_ && !hasProjection_ && d.transformChange == change && d.fov == fieldOfView &&
              d.size == orthographicSize && d.nearPlane == nearClipPlane && d.farPlane == farClipPlane &&
              d.aspect == a && d.ortho == orthographic;
  if (same) return d;
  d.view = worldToCameraMatrix();
  d.projection = projectionMatrix();
  d.viewProjection = d.projection * d.view;
  d.cameraToWorld = cameraToWorldMatrix();
  d.inverseProjection = glm::inverse(glm::dmat4(d.projection));
  d.transformChange = t ? TransformInternal::ChangeCount(*t) : 0;
  d.fov = fieldOfView;
  d.size = orthographicSize;
  d.nearPlane = nearClipPlane;
  d.farPlane = farClipPlane;
  d.aspect = a;
  d.ortho = orthographic;
  d.valid = true;
  return d;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  return WorldToViewportPoint(DerivedMatrices(), world);
}

Vector3 Camera::WorldToViewportPoint(const Derived& d, const Vector3& world) {
  Vector4 view = d.view * Vector4(world, 1.0f);
  Vector4 clip = d.projection * view;
  float w = clip.w;
  if (std::fabs(w) < 1e-20f) w = w < 0 ? -1e-20f : 1e-20f;
  return Vector3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Derived& d = DerivedMatrices();
  Vector3 v = ViewPointAtDepth(d.inverseProjection, viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f, viewport.z);
  return Vector3(d.cameraToWorld * Vector4(v, 1.0f));
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  return Vector3(screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), screen.z);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  return Vector3(viewport.x * static_cast<float>(pixelWidth()), viewport.y * static_cast<float>(pixelHeight()),
                 viewport.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  return ViewportPointToRay(DerivedMatrices(), viewport);
}

Ray Camera::ViewportPointToRay(const Derived& d, const Vector3& viewport) {
  float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
  // The same depths the projection uses, so the origin is on its near plane
  // (the derived matrices hold the fields they were made from).
  float n = d.nearPlane;
  if (!d.ortho && !(n > 1e-4f)) n = 1e-4f;
  // ViewPointAtDepth at the two depths, with its steps shared: the near and
  // far points are unprojected once, and the x, y part of those two products
  // once (the matrix product adds the columns as (x, y) + (z, w) terms, so
  // the sums are the same to the bit).
  const glm::dmat4& inv = d.inverseProjection;
  const glm::dvec4 xy = inv[0] * static_cast<double>(nx) + inv[1] * static_cast<double>(ny);
  const glm::dvec4 hn = xy + (inv[2] * -1.0 + inv[3] * 1.0);
  const glm::dvec4 hf = xy + (inv[2] * 1.0 + inv[3] * 1.0);
  const glm::dvec3 pn = glm::dvec3(hn) / hn.w, pf = glm::dvec3(hf) / hf.w;
  const double dz = pf.z - pn.z;
  const float deeper = n + 1.0f;
  Vector3 a(pn), b(pn);
  if (!(std::fabs(dz) < 1e-12)) {
    a = Vector3(pn + (pf - pn) * ((n - pn.z) / dz));
    b = Vector3(pn + (pf - pn) * ((deeper - pn.z) / dz));
  }
  const Matrix4x4& toWorld = d.cameraToWorld;
  Vector3 origin(toWorld * Vector4(a, 1.0f));
  Vector3 dir(toWorld * Vector4(b - a, 0.0f));
  return Ray(origin, dir);
}

Camera::Snapshot Camera::TakeSnapshot() const { return Snapshot(DerivedMatrices()); }

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

// ---- finding cameras ----------------------------------------------------------

Camera* Camera::main() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  auto* cache = rt->Service<MainCameraCache>();
  if (!cache) cache = rt->SetService(std::make_unique<MainCameraCache>());
  int frame = rt->clock().frameCount;
  Camera* cached = cache->camera.Get();
  if (cache->frame == frame && (cached == nullptr || Qualifies(cached))) return cached;
  Camera* found = nullptr;
  for (Camera* c : rt->scenes().FindObjectsOfType<Camera>())
    if (Qualifies(c)) {
      found = c;
      break;
    }
  cache->camera = Handle<Camera>(found);
  cache->frame = frame;
  return found;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  Runtime* rt = Runtime::Current();
  if (!rt) return out;
  for (Camera* c : rt->scenes().FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::current() {
  CameraRendering* r = Rendering(false);
  return r ? r->current.Get() : nullptr;
}
void Camera::SetCurrent(Camera* cam) {
  if (CameraRendering* r = Rendering(cam != nullptr)) r->current = Handle<Camera>(cam);
}
void Camera::SetRenderHandler(RenderHandler handler) {
  if (CameraRendering* r = Rendering(handler != nullptr)) r->renderHandler = std::move(handler);
}

void Camera::Render() {
  CameraRendering* r = Rendering(false);
  if (!r || !r->renderHandler) {
    Log::Warning("Camera.Render: no renderer is installed; " +
                 (gameObject() ? gameObject()->name() : std::string("?")) + " draws nothing");
    return;
  }
  // A copy: the handler may replace itself while this camera draws.
  RenderHandler handler = r->renderHandler;
  handler(*this);
}

void Camera::AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer) {
  if (!buffer) {
    Log::Warning("Camera.AddCommandBuffer: no buffer given; nothing attached.");
    return;
  }
  commandBuffers_.emplace_back(event, std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer) {
  std::erase_if(commandBuffers_, [&](const auto& e) { return e.first == event && e.second.get() == buffer; });
}

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent event) const {
  std::vector<std::shared_ptr<CommandBuffer>> out;
  for (const auto& [e, b] : commandBuffers_)
    if (e == event) out.push_back(b);
  return out;
}

}  // namespace engine
