#pragma once
// PostProcessLayer: the camera-side half of post-processing. On a camera's
// object it runs, as that camera's image pass (Component::OnRenderImage), the
// effects of the active PostProcessVolume and the edge filter:
//
//   1. bright pass: the picture at a quarter of its size, only what lies
//      above the bloom threshold (soft knee), four taps per pixel (every
//      pixel of the picture counts once);
//   2. a chain of half-size blurs (QualitySettings::bloomLevels, fewer when
//      the picture is small);
//   3. back up the chain, each level a tent-filtered copy of the one below
//      added to its own blur;
//   4. one full-size pass: the edge filter (FXAA) on the picture, plus the
//      bloom times its intensity and tint, plus the frame's overlay (below).
// The pass is skipped (the picture goes on unchanged, nothing is drawn) when
// bloom does nothing, there is no edge filter and no overlay, when the layer
// or the global switch (QualitySettings::postProcessingEnabled) is off, or in
// headless runs. The chain's images are kept between frames and remade when
// the picture's size changes. Shader: Quindle/PostProcess.
//
// Overlay: another image effect of the same camera (the highlight glow) may
// hand its image to the layer for the current frame, so that one full-screen
// pass does both (on a software rasteriser each full-screen pass costs as
// much as a good part of the scene). See SetOverlay.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;
class RenderTexture;
class Texture;
struct BloomSettings;

// Which edge filter the layer uses: the quality level's, or a fixed one.
enum class LayerAntiAliasing : int32_t { FromQuality = 0, None = 1, Fxaa = 2 };
template <>
struct EnumNames<LayerAntiAliasing> {
  static constexpr std::pair<int, const char*> values[] = {{0, "FromQuality"}, {1, "None"}, {2, "FXAA"}};
};

class PostProcessLayer final : public Component {
  QUINDLE_COMPONENT(PostProcessLayer)
 public:
  LayerAntiAliasing antialiasingMode = LayerAntiAliasing::FromQuality;

  // An image laid over the picture in the last pass: its colour is taken
  // back out of its coverage (alpha; the image holds colour times coverage),
  // times `tint`, blended in by coverage x `gain`, times `alpha`.
  struct Overlay {
    std::shared_ptr<Texture> map;
    Color tint = Color::White();
    float gain = 1;
    float alpha = 0;
  };
  // For the current frame only: set it before the camera's image passes
  // (OnPreRender); the layer's pass takes it and drawnOverlay() turns true.
  // An overlay the layer has not drawn yet can be taken back (ClearOverlay),
  // when its owner draws it itself.
  void SetOverlay(const Overlay& overlay) { overlay_ = overlay, overlayDrawn_ = false; }
  void ClearOverlay() { overlay_ = {}; }
  bool drawnOverlay() const { return overlayDrawn_; }
  // A fade of the finished picture towards `color` by `alpha` (0 to 1), for
  // the current frame only, as the overlay: set before the image passes; the
  // layer's pass, when it runs, blends it in last and drawnFade() turns true
  // (a fade of its own would fill the screen once more).
  void SetFade(const Color& color, float alpha) { fadeColor_ = color, fadeAlpha_ = alpha, fadeDrawn_ = false; }
  bool drawnFade() const { return fadeDrawn_; }

  // The edge filter in force.
  AntiAliasing antiAliasing() const;
  // Levels of the blur chain for a picture of `width` x `height` pixels and
  // at most `maxLevels`: the first is a quarter of the picture, each next
  // half the last; halving stops before a side drops below 8 pixels.
  static int ChainLength(int width, int height, int maxLevels);

  void VisitFields(FieldVisitor& v) override;
  bool OnRenderImage(RenderTexture* source, RenderTexture* destination) override;
  bool WillRenderImage() const override { return true; }

 private:
  void EnsureChain(int width, int height, int levels);
  std::shared_ptr<Material> material_;
  Overlay overlay_;
  bool overlayDrawn_ = false;
  Color fadeColor_;
  float fadeAlpha_ = 0;
  bool fadeDrawn_ = false;
  std::vector<std::shared_ptr<RenderTexture>> down_, up_;
  int chainWidth_ = 0, chainHeight_ = 0;
};

}  // namespace engine
