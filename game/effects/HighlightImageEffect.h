#pragma once
// HighlightImageEffect: the camera-side half of the highlight (see
// HighlightCommandBuffer.h). After its camera has rendered, it draws the
// picture through the highlight material, which lays the glow map over it
// ("_HighlightMap", tinted by "_EdgeColor", scaled by "_Thickness", faded by
// "_Alpha"). While the glow is faded out the pass is skipped. When the camera
// carries a post-processing layer, the glow rides in the layer's last pass
// instead (PostProcessLayer::SetOverlay, handed over before the image
// passes), which saves a full-screen pass; the look is the same.
#include <memory>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class Material;
class RenderTexture;
class PostProcessLayer;
}  // namespace engine

class HighlightImageEffect : public engine::Component {
  QUINDLE_COMPONENT(HighlightImageEffect)
 public:
  engine::Color edgeColor = engine::Color::White();
  int32_t thickness = 1;
  // Set by HighlightCommandBuffer.
  std::shared_ptr<engine::Material> material;
  std::shared_ptr<engine::RenderTexture> hightlightMap;
  engine::Handle<engine::Camera> _camera;

  // Pushes edgeColor, thickness and hightlightMap into material.
  void UpdateShader();
  // Whether the glow shows at all this frame (alpha above 0).
  bool IsVisible() const;

  // How much of the glow's coverage shows at full thickness (the shader's gain).
  static constexpr float kCoverageGain = 3;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnPreRender() override;
  bool OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  // Visible and not handed to the camera's post-processing layer.
  bool WillRenderImage() const override;

 private:
  // The camera's post-processing layer when the glow rides in its pass this
  // frame (the layer and the global switch on, the glow visible).
  engine::PostProcessLayer* LayerToRideIn() const;
};
