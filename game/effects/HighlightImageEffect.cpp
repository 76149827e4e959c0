/*
 * Shows the glow map over the camera's picture by one of two routes, chosen anew each frame.
 * OnPreRender offers the glow to the post-processing layer if that layer is running; otherwise
 * OnRenderImage blits the picture through the material. Both depend on the material's "_Alpha",
 * which HighlightCommandBuffer animates.
 */
#include "game/effects/HighlightImageEffect.h"

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(HighlightImageEffect)

void HighlightImageEffect::VisitFields(FieldVisitor& v) {
  v.Field("edgeColor", edgeColor);
  v.Field("thickness", thickness);
}

void HighlightImageEffect::Start() {
  _camera = Handle<Camera>(gameObject()->GetComponent<Camera>());
  UpdateShader();
}

void HighlightImageEffect::UpdateShader() {
  if (!material) return;
  material->SetColor("_EdgeColor", edgeColor);
  material->SetFloat("_Thickness", static_cast<float>(thickness));
  material->SetTexture("_HighlightMap", hightlightMap);
}

// True implies that material is set, so code behind this test, or behind a non-null LayerToRideIn,
// may dereference it.
bool HighlightImageEffect::IsVisible() const { return material && material->GetFloat("_Alpha") > 0; }

// Nothing is cached, so when post-processing is switched off during play the glow moves to its own
// pass.
PostProcessLayer* HighlightImageEffect::LayerToRideIn() const {
  auto* layer = gameObject()->GetComponent<PostProcessLayer>();
  return layer && layer->isActiveAndEnabled() && QualitySettings::postProcessingEnabled() && IsVisible() ? layer
                                                                                                         : nullptr;
}

bool HighlightImageEffect::WillRenderImage() const { return IsVisible() && !LayerToRideIn(); }

void HighlightImageEffect::OnPreRender() {
  PostProcessLayer* layer = LayerToRideIn();
  if (!layer) return;
  PostProcessLayer::Overlay overlay;
  overlay.map = hightlightMap;
  overlay.tint = edgeColor;
  // Thickness 1 gives a gain of 3, thickness 2 a gain of 6.
  overlay.gain = kCoverageGain * static_cast<float>(thickness);
  overlay.alpha = material->GetFloat("_Alpha");
  layer->SetOverlay(overlay);
}

bool HighlightImageEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  // Pushed for every picture, so a change of edgeColor, thickness or map made during play shows at
  // once.
  UpdateShader();
  if (!_camera) _camera = Handle<Camera>(gameObject()->GetComponent<Camera>());
  // A faded-out glow adds nothing: the picture goes on unchanged, and the
  // full-screen pass is saved; so when the layer has drawn it already.
  auto* layer = gameObject()->GetComponent<PostProcessLayer>();
  // Asked before ClearOverlay, as a glow already drawn by the layer would otherwise be laid on
  // twice.
  if (layer && layer->drawnOverlay()) return false;
  if (layer) layer->ClearOverlay();  // drawn here: a later layer must not draw it again
  if (!IsVisible()) return false;
  Graphics::Blit(source, destination, *material, 0);
  return true;
}
