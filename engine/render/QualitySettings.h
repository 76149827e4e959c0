#pragma once
// QualitySettings: how much the renderer spends on a frame. One per Runtime
// (a service, made on first use); the static functions talk to the current
// runtime's. See Renderer.h for the render module.
//
// The level picks the anti-aliasing and the cost of the post effects; the
// post-processing switch turns every PostProcessLayer off at once (bloom and
// edge filter), whatever the scenes say. The frame-rate guard of the game
// lowers the level when frames run long; players pick it in the settings.
//
//   level   anti-aliasing                        bloom chain   effect maps
//   High    4 samples per pixel                  4 levels      quarter size
//   Medium  1 sample, the edge filter (FXAA)     3 levels      quarter size
//   Low     1 sample, none                       3 levels      eighth size
// (Measured on llvmpipe with 2 threads at 540 x 960, every effect on: High
// and Medium cost about the same, 11.6 and 11.4 ms a frame, Low 7.5 ms; see
// docs/performance.md. The edge filter is for machines where filling samples
// is what costs.)
// Main thread only.
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/scene/Field.h"

namespace engine {

enum class QualityLevel : int32_t { Low = 0, Medium = 1, High = 2 };
template <>
struct EnumNames<QualityLevel> {
  static constexpr std::pair<int, const char*> values[] = {{0, "Low"}, {1, "Medium"}, {2, "High"}};
};

enum class AntiAliasing : int32_t { None = 0, Fxaa = 1 };

class QualitySettings {
 public:
  static QualityLevel level();
  static void SetLevel(QualityLevel level);
  // One step down (High to Medium to Low); false when already Low.
  static bool DecreaseLevel();
  // "low", "medium", "high" (any case); false for anything else.
  static bool ParseLevel(std::string_view text, QualityLevel& out);
  static const char* LevelName(QualityLevel level);

  // The switch for post-processing as a whole; on at start.
  static bool postProcessingEnabled();
  static void SetPostProcessingEnabled(bool enabled);

  // Per-pixel lights a camera may use (mirrors render their reflection with 0).
  static int pixelLightCount();
  static void SetPixelLightCount(int count);

  // What the level means (see the banner).
  static AntiAliasing antiAliasing();
  // Samples per pixel of the cameras' images (see ForwardRenderer::SetMsaaSamples).
  static int msaaSamples();
  static int bloomLevels();
  // Smallest divisor of the screen size for effect maps (the highlight glow).
  static int effectDownscale();

  static QualitySettings& Current();

 private:
  QualityLevel level_ = QualityLevel::High;
  bool postProcessing_ = true;
  int pixelLights_ = 4;
};

}  // namespace engine
