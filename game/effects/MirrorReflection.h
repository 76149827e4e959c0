#pragma once
// MirrorReflection: turns a flat object into a mirror facing along its local
// +Y. Right before a camera draws the object, it draws the room reflected
// in that plane into a square texture and gives it to the object's
// materials as "_ReflectionTex" (Quindle/Mirror samples it by screen
// position).
//
// The classic planar reflection: a second camera at the viewing camera's
// mirror image, its view matrix times the plane's reflection matrix, its
// projection made oblique so the near plane lies on the mirror (nothing
// behind the mirror shows), back-face winding inverted while it draws. One
// reflection camera per viewing camera, one texture for all; both are made
// on the first render and destroyed when the component is disabled. There is
// one bounce only: while any mirror draws its picture (s_InsideRendering,
// shared by all mirrors) no other mirror draws one. Layer 4 never shows in a
// reflection. Main thread only.
#include <unordered_map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/core/GameStatic.h"

namespace engine {
class Camera;
class RenderTexture;
}  // namespace engine

class MirrorReflection : public engine::Component {
  QUINDLE_COMPONENT(MirrorReflection)
 public:
  static inline const std::string ReflectionTextureName = "_ReflectionTex";
  // The layer that mirrors never show.
  static constexpr int kHiddenLayer = 4;
  // The most samples per pixel the reflection camera draws with: its picture
  // is magnified and blended into the surface, where two smooth its edges as
  // well as the screen's four, for half the filling.
  static constexpr int kReflectionSamples = 2;

  bool m_DisablePixelLights = true;
  int32_t m_TextureSize = 256;  // pixels, width and height
  float m_ClipPlaneOffset = 0.07f;
  int32_t m_ReflectLayers = -1;  // layer mask

  std::unordered_map<engine::Handle<engine::Camera>, engine::Handle<engine::Camera>, engine::HandleHash>
      m_ReflectionCameras;
  std::shared_ptr<engine::RenderTexture> m_ReflectionTexture;
  int32_t m_OldReflectionTextureSize = 0;
  static inline GameStatic<bool> s_InsideRendering{false};

  // The reflection of space in the plane (a, b, c, d): points p with
  // a x + b y + c z + d = 0 stay where they are.
  static engine::Matrix4x4 CalculateReflectionMatrix(const engine::Vector4& plane);
  // The plane through `position` with normal `normal` (world space) as seen
  // in camera space of `worldToCamera`, pushed `clipPlaneOffset` along the
  // normal; `sideSign` +1 keeps what lies in front of the mirror.
  static engine::Vector4 CameraSpacePlane(const engine::Matrix4x4& worldToCamera, const engine::Vector3& position,
                                          const engine::Vector3& normal, float sideSign, float clipPlaneOffset);

  void VisitFields(engine::FieldVisitor& v) override;
  void OnWillRenderObject() override;
  void OnDisable() override;

  // The reflection camera made for `viewer`, or nullptr.
  engine::Camera* ReflectionCameraFor(engine::Camera* viewer) const;
  // The part of the reflection `viewer` reads (viewport units, x y width
  // height): the mirror's world box `bounds` as it sees it, with a margin;
  // all of it when the box reaches behind the viewer.
  engine::Vector4 ShownRect(const engine::Camera& viewer, const engine::Bounds& bounds) const;

 private:
  engine::Camera* CreateMirrorObjects(engine::Camera* viewer);
  void UpdateCameraModes(engine::Camera& src, engine::Camera& dest);
};
