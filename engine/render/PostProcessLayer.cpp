#include "engine/render/PostProcessLayer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlDialect.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(PostProcessLayer)

namespace {
constexpr const char* kShader = "Quindle/PostProcess";
// Passes of the shader.
constexpr int kBrightPass = 0, kDownsample = 1, kUpsample = 2;
// The last upsample with the overlay folded in, and the same fold from a
// chain of one level.
constexpr int kFoldedUpsample = 3, kFold = 4;
// The bright pass from a multisampled picture read sample by sample (never
// resolved).
constexpr int kBrightPassOfSamples = 5;
// kUpsample and kFoldedUpsample with the tent's spacing scaled (a diffusion
// other than 1; at 1 the tent takes four taps instead of nine).
constexpr int kScaledUpsample = 6, kScaledFoldedUpsample = 7;
// The composite is pass kComposite plus the bits of what it does this frame,
// plus kSamplesStep x log2 of the samples it reads when it reads a
// multisampled picture's own (never with the edge filter, which reads
// neighbours of the resolved picture): the count is built into the program.
constexpr int kComposite = 16;
constexpr int kWithEdgeFilter = 1, kWithBloom = 2, kWithOverlay = 4, kSamplesStep = 16;
constexpr int kMinChainSide = 8;
}  // namespace

void PostProcessLayer::VisitFields(FieldVisitor& v) { v.Field("antialiasingMode", antialiasingMode); }

AntiAliasing PostProcessLayer::antiAliasing() const {
  switch (antialiasingMode) {
    case LayerAntiAliasing::None: return AntiAliasing::None;
    case LayerAntiAliasing::Fxaa: return AntiAliasing::Fxaa;
    case LayerAntiAliasing::FromQuality: break;
  }
  return QualitySettings::antiAliasing();
}

int PostProcessLayer::ChainLength(int width, int height, int maxLevels) {
  int levels = 0;
  // Level 0 is a quarter of the picture; each further level halves again.
  for (int w = width / 4, h = height / 4; levels < maxLevels && w >= kMinChainSide && h >= kMinChainSide;
       w /= 2, h /= 2)
    ++levels;
  return levels;
}

void PostProcessLayer::EnsureChain(int width, int height, int levels) {
  if (chainWidth_ == width && chainHeight_ == height && static_cast<int>(down_.size()) == levels) return;
  down_.clear();
  up_.clear();
  int w = width / 4, h = height / 4;
  for (int i = 0; i < levels; ++i, w /= 2, h /= 2) {
    down_.push_back(std::make_shared<RenderTexture>(w, h, 0));
    up_.push_back(std::make_shared<RenderTexture>(w, h, 0));
    down_.back()->set_name("Bloom down " + std::to_string(i));
    up_.back()->set_name("Bloom up " + std::to_string(i));
  }
  chainWidth_ = width;
  chainHeight_ = height;
}

bool PostProcessLayer::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  // The fade is for this frame only, drawn or not.
  const Color fadeColor = fadeColor_;
  const float fadeAlpha = fadeAlpha_;
  fadeAlpha_ = 0;
  if (!source || !QualitySettings::postProcessingEnabled()) return false;
  PostProcessVolume* volume = PostProcessVolume::Active();
  const BloomSettings* bloom = volume ? &volume->profileInUse()->bloom : nullptr;
  const bool bloomOn = bloom && bloom->IsActive();
  const bool fxaa = antiAliasing() == AntiAliasing::Fxaa;
  const bool overlay = overlay_.map && overlay_.alpha > 0;
  if (!bloomOn && !fxaa && !overlay) return false;

  if (!material_) {
    auto shader = Shader::Find(kShader);
    if (!shader) {
      Log::Error(std::string("PostProcessLayer: the shader ") + kShader + " is missing; post-processing is off");
      set_enabled(false);
      return false;
    }
    material_ = std::make_shared<Material>(shader);
  }
  Material& m = *material_;
  m.SetTexture("_OverlayTex", overlay ? overlay_.map : nullptr);
  m.SetColor("_OverlayTint", overlay_.tint);
  m.SetVector("_Overlay", Vector4(overlay ? overlay_.gain : 0, overlay ? overlay_.alpha : 0, 0, 0));
  // Where shaders cannot read samples (ES), the picture is resolved first.
  const bool ofSamples = source->antiAliasing() > 1 && !fxaa && gl::kShadersReadSamples;
  const int levels = bloomOn ? ChainLength(source->width(), source->height(), QualitySettings::bloomLevels()) : 0;
  if (levels > 0) {
    EnsureChain(source->width(), source->height(), levels);
    const float knee = std::max(bloom->threshold * std::clamp(bloom->softKnee, 0.0f, 1.0f), 1e-5f);
    // Soft-knee curve: (threshold, threshold - knee, 2 knee, 1 / (4 knee)).
    m.SetVector("_Threshold", Vector4(bloom->threshold, bloom->threshold - knee, 2 * knee, 0.25f / knee));
    Graphics::Blit(source, down_[0].get(), m, ofSamples ? kBrightPassOfSamples : kBrightPass);
    for (int i = 1; i < levels; ++i) Graphics::Blit(down_[i - 1].get(), down_[i].get(), m, kDownsample);
    const float diffusion = std::max(bloom->diffusion, 0.0f);
    const bool scaled = diffusion != 1;
    m.SetFloat("_SampleScale", diffusion);
    m.SetColor("_BloomColor", bloom->color);
    m.SetVector("_Bloom", Vector4(bloom->intensity, 0, 1.0f / static_cast<float>(levels), 0));
    // With an overlay the last step folds it in, so the full-size pass reads
    // one small image.
    RenderTexture* lower = down_[levels - 1].get();
    for (int i = levels - 2; i >= 0; --i) {
      m.SetTexture("_BloomTex", down_[i]);
      const bool fold = i == 0 && overlay;
      Graphics::Blit(lower, up_[i].get(), m,
                     scaled ? (fold ? kScaledFoldedUpsample : kScaledUpsample) : (fold ? kFoldedUpsample : kUpsample));
      lower = up_[i].get();
    }
    if (levels == 1 && overlay) Graphics::Blit(down_[0].get(), up_[0].get(), m, kFold);
    m.SetTexture("_BloomTex", levels > 1 || overlay ? up_[0] : down_[0]);
  } else {
    m.SetTexture("_BloomTex", nullptr);
    m.SetVector("_Bloom", Vector4(0, 0, 0, 0));
  }
  const bool fade = fadeAlpha > 0;
  m.SetVector("_Fade", Vector4(fadeColor.r, fadeColor.g, fadeColor.b, fade ? std::min(fadeAlpha, 1.0f) : 0));
  int samplesLog2 = 0;
  if (ofSamples)
    while ((2 << samplesLog2) <= source->antiAliasing()) ++samplesLog2;
  const int composite = kComposite + (fxaa ? kWithEdgeFilter : 0) + (levels > 0 ? kWithBloom : 0) +
                        (overlay ? kWithOverlay : 0) + kSamplesStep * samplesLog2;
  Graphics::Blit(source, destination, m, composite);
  if (overlay) overlayDrawn_ = true;
  if (fade) fadeDrawn_ = true;
  overlay_ = {};
  return true;
}

}  // namespace engine
