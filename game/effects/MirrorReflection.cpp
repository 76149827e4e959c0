/*
 * Draws a planar reflection just before a camera renders the object, then hands the picture to the
 * object's materials. OnWillRenderObject drives it all: CreateMirrorObjects supplies the texture
 * and the camera paired with the viewer, UpdateCameraModes copies the viewer's settings, and the
 * two static helpers supply the matrix and clip plane. The view matrix has to be set before the
 * clip plane is computed, since the plane is expressed in that view. The pixel light count, the
 * culling direction and s_InsideRendering are shared state, changed for the draw and put back
 * before the method ends.
 */
#include "game/effects/MirrorReflection.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Skybox.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(MirrorReflection)

void MirrorReflection::VisitFields(FieldVisitor& v) {
  v.Field("m_DisablePixelLights", m_DisablePixelLights);
  v.Field("m_TextureSize", m_TextureSize);
  v.Field("m_ClipPlaneOffset", m_ClipPlaneOffset);
  v.Field("m_ReflectLayers", m_ReflectLayers);
}

// Needs a unit normal in p.xyz; the linear part is the identity minus twice the normal's outer
// product, and column 3 carries the shift for planes away from the origin. For the plane y = 2, p
// is (0, 1, 0, -2), so m[1][1] is -1 and m[3][1] is 4: a point at y = 5 lands at -5 + 4 = -1.
Matrix4x4 MirrorReflection::CalculateReflectionMatrix(const Vector4& p) {
  // glm is column-major: m[column][row].
  Matrix4x4 m(1.0f);
  m[0][0] = 1 - 2 * p.x * p.x;
  m[1][0] = -2 * p.x * p.y;
  m[2][0] = -2 * p.x * p.z;
  m[3][0] = -2 * p.x * p.w;
  m[0][1] = -2 * p.y * p.x;
  m[1][1] = 1 - 2 * p.y * p.y;
  m[2][1] = -2 * p.y * p.z;
  m[3][1] = -2 * p.y * p.w;
  m[0][2] = -2 * p.z * p.x;
  m[1][2] = -2 * p.z * p.y;
  m[2][2] = 1 - 2 * p.z * p.z;
  m[3][2] = -2 * p.z * p.w;
  m[0][3] = 0;
  m[1][3] = 0;
  m[2][3] = 0;
  m[3][3] = 1;
  return m;
}

// The point goes through the matrix with w = 1 and the normal with w = 0, so the camera's
// translation moves only the point. The last component is minus their dot product, which makes the
// plane equation zero at the offset point.
Vector4 MirrorReflection::CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& position,
                                           const Vector3& normal, float sideSign, float clipPlaneOffset) {
  const Vector3 offsetPos = position + normal * clipPlaneOffset;
  const Vector3 cpos = Vector3(worldToCamera * Vector4(offsetPos, 1));
  const Vector3 cnormal = glm::normalize(Vector3(worldToCamera * Vector4(normal, 0))) * sideSign;
  return Vector4(cnormal, -glm::dot(cpos, cnormal));
}

// Uses find rather than operator[], so asking about an unknown viewer adds no entry. A stored
// handle that no longer resolves also gives nullptr, which makes CreateMirrorObjects build a
// replacement.
Camera* MirrorReflection::ReflectionCameraFor(Camera* viewer) const {
  auto it = m_ReflectionCameras.find(Handle<Camera>(viewer));
  return it == m_ReflectionCameras.end() ? nullptr : it->second.Get();
}

void MirrorReflection::OnWillRenderObject() {
  Renderer* renderer = gameObject()->GetComponent<Renderer>();
  if (!isActiveAndEnabled() || !renderer || !renderer->isActiveAndEnabled() || !renderer->sharedMaterial()) return;
  Camera* cam = Camera::current();
  if (!cam) return;
  // No mirror inside a mirror's picture: one bounce only.
  if (s_InsideRendering) return;
  // Set only after the early returns above, because the sole place that clears it is the end of
  // this method. A return added between the two would leave every mirror switched off.
  s_InsideRendering = true;

  Camera* reflectionCamera = CreateMirrorObjects(cam);
  const Vector3 pos = transform()->position();
  const Vector3 normal = transform()->up();
  // The count is a global setting, so the old value is read before it is overridden and written
  // back after the draw.
  const int oldPixelLights = QualitySettings::pixelLightCount();
  if (m_DisablePixelLights) QualitySettings::SetPixelLightCount(0);

  UpdateCameraModes(*cam, *reflectionCamera);

  // The offset shifts the reflecting plane along the normal. With the mirror at y = 2 facing up
  // and an offset of 0.07, d is -2.07, and a viewer at y = 5 is mirrored to -5 + 4.14 = -0.86.
  const float d = -glm::dot(normal, pos) - m_ClipPlaneOffset;
  const Matrix4x4 reflection = CalculateReflectionMatrix(Vector4(normal, d));
  const Vector3 oldPos = cam->transform()->position();
  const Vector3 newPos = Vector3(reflection * Vector4(oldPos, 1));
  // The product acts right to left: world points are reflected first, then seen through the
  // viewer's own view.
  reflectionCamera->SetWorldToCameraMatrix(cam->worldToCameraMatrix() * reflection);

  // Reads back the view matrix set just above, so the plane is in the mirrored camera's space, not
  // the viewer's.
  const Vector4 clipPlane =
      CameraSpacePlane(reflectionCamera->worldToCameraMatrix(), pos, normal, 1.0f, m_ClipPlaneOffset);
  reflectionCamera->SetProjectionMatrix(cam->CalculateObliqueMatrix(clipPlane));
  // Clears bit 4 even when m_ReflectLayers is -1, which selects every layer.
  reflectionCamera->cullingMask = ~(1 << kHiddenLayer) & m_ReflectLayers;
  reflectionCamera->targetTexture = m_ReflectionTexture.get();
  reflectionCamera->maxMsaaSamples = kReflectionSamples;
  // Nothing else draws into the texture: while the room and the view stand
  // still, the reflection drawn last time is still right.
  reflectionCamera->keepUnchangedPicture = true;
  reflectionCamera->drawnRect = ShownRect(*cam, renderer->bounds());

  // A reflection reverses the winding of each triangle, so without this the front faces would be
  // culled and the back faces drawn. It is switched back right after the draw, or later drawing
  // would be inside out.
  Graphics::SetInvertCulling(true);
  reflectionCamera->transform()->SetPosition(newPos);
  const Vector3 euler = cam->transform()->eulerAngles();
  reflectionCamera->transform()->SetEulerAngles(Vector3(0, euler.y, euler.z));
  reflectionCamera->Render();
  reflectionCamera->transform()->SetPosition(oldPos);
  Graphics::SetInvertCulling(false);

  // Materials without the property are skipped, and the texture is set only when it differs, as on
  // the first render or after a size change replaced it.
  for (const auto& material : renderer->sharedMaterials())
    if (material && material->HasProperty(ReflectionTextureName) &&
        material->GetTexture(ReflectionTextureName) != m_ReflectionTexture)
      material->SetTexture(ReflectionTextureName, m_ReflectionTexture);

  if (m_DisablePixelLights) QualitySettings::SetPixelLightCount(oldPixelLights);
  s_InsideRendering = false;
}

// Projects the box's eight corners and takes their bounding rectangle in viewport units. If x
// spans -0.5 to 0.5 after the divide, that is 0.25 to 0.75; with a 256 pixel texture the margin is
// 2/256, giving about 0.242 to 0.758.
Vector4 MirrorReflection::ShownRect(const Camera& viewer, const Bounds& bounds) const {
  // The mirror's shader reads the reflection at each pixel's place on the
  // screen: only the part of the texture under the mirror's box as the viewer
  // sees it is ever read (with a margin for the filter's reach).
  const Matrix4x4 viewProjection = viewer.projectionMatrix() * viewer.worldToCameraMatrix();
  const Vector3 lo = bounds.min(), hi = bounds.max();
  Vector2 from(1), to(0);
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick the high or low side per axis: i = 5 is binary 101, so high x,
    // low y, high z.
    const Vector3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    const Vector4 clip = viewProjection * Vector4(corner, 1);
    // Must precede the divide: w near zero blows up and a negative w flips the corner to the wrong
    // side.
    if (clip.w <= 1e-4f) return Vector4(0, 0, 1, 1);  // reaches behind the viewer
    const Vector2 viewport = Vector2(clip.x, clip.y) / clip.w * 0.5f + 0.5f;
    from = glm::min(from, viewport);
    to = glm::max(to, viewport);
  }
  // Two texels on each side; the max keeps a texture size of 0 from dividing by zero.
  const float margin = 2.0f / static_cast<float>(std::max(m_TextureSize, 1));
  from = glm::clamp(from - margin, Vector2(0), Vector2(1));
  to = glm::clamp(to + margin, Vector2(0), Vector2(1));
  if (to.x <= from.x || to.y <= from.y) return Vector4(0, 0, 0, 0);
  return Vector4(from.x, from.y, to.x - from.x, to.y - from.y);
}

void MirrorReflection::OnDisable() {
  m_ReflectionTexture.reset();
  // Cameras are destroyed before the map is cleared, since the map is what records them. The empty
  // texture pointer makes the next render create a new texture even though the remembered size
  // still matches.
  for (auto& [viewer, reflection] : m_ReflectionCameras)
    if (Camera* c = reflection.Get()) GameObject::DestroyImmediate(c->gameObject());
  m_ReflectionCameras.clear();
}

// Runs on each mirror draw, so changes to the viewer carry over. A viewer that clears to a skybox
// but has no Skybox material turns the reflection's Skybox off, so a material copied earlier is
// not left in use.
void MirrorReflection::UpdateCameraModes(Camera& src, Camera& dest) {
  dest.clearFlags = src.clearFlags;
  dest.backgroundColor = src.backgroundColor;
  if (src.clearFlags == CameraClearFlags::Skybox) {
    Skybox* sky = src.gameObject()->GetComponent<Skybox>();
    Skybox* mysky = dest.gameObject()->GetComponent<Skybox>();
    if (mysky) {
      if (!sky || !sky->material) {
        mysky->set_enabled(false);
      } else {
        mysky->set_enabled(true);
        mysky->material = sky->material;
      }
    }
  }
  dest.farClipPlane = src.farClipPlane;
  dest.nearClipPlane = src.nearClipPlane;
  dest.orthographic = src.orthographic;
  dest.fieldOfView = src.fieldOfView;
  dest.SetAspect(src.aspect());
  dest.orthographicSize = src.orthographicSize;
}

Camera* MirrorReflection::CreateMirrorObjects(Camera* viewer) {
  if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
    // Dropping this reference first lets the old texture go before the new one is allocated,
    // unless something else still holds it.
    m_ReflectionTexture.reset();
    m_ReflectionTexture = std::make_shared<RenderTexture>(m_TextureSize, m_TextureSize, 16);
    m_ReflectionTexture->set_name("__MirrorReflection" + std::to_string(instanceId()));
    m_OldReflectionTextureSize = m_TextureSize;
  }
  if (Camera* existing = ReflectionCameraFor(viewer)) return existing;
  GameObject* go = GameObject::Create(
      "Mirror Reflection Camera id" + std::to_string(instanceId()) + " for " + std::to_string(viewer->instanceId()),
      gameObject()->scene());
  auto* reflectionCamera = go->AddComponent<Camera>();
  go->AddComponent<Skybox>();
  // It draws only on request, never as one of the scene's cameras.
  reflectionCamera->isMain = false;
  reflectionCamera->set_enabled(false);
  go->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
  go->dontSave = true;
  // Assignment through operator[] also replaces an entry whose camera is gone.
  m_ReflectionCameras[Handle<Camera>(viewer)] = Handle<Camera>(reflectionCamera);
  return reflectionCamera;
}
