#pragma once
// HighlightObjectOnTap: a tap on the scene (not on the UI) makes every
// removal target flash once and, when the scene has a HighlightCommandBuffer,
// outlines all of them with the grey glow.
//
// A tap: one touch lifted this frame, at most sqrt(2 x drag threshold) pixels
// from where the press went down (the squared distance is compared with twice
// the threshold), held at most 0.5 s since its last change, tap count 1.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class HighlightObjectOnTap : public engine::Component {
  QUINDLE_COMPONENT(HighlightObjectOnTap)
 public:
  engine::Vector3 mouseDownPosition{0};

  static constexpr float kMaxTapSeconds = 0.5f;
  // The drag threshold in pixels when the scene has no UI event system.
  static constexpr int kDefaultDragThreshold = 10;

  // Whether a press at `down` released at `up` counts as a tap for `threshold` pixels.
  static bool IsTapDistance(const engine::Vector2& down, const engine::Vector2& up, float threshold);

  void Update() override;
};
