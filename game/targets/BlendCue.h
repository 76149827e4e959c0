#pragma once
// BlendCue: shows the player a target that looks blended but is not
// removed. When a still camera sees a target whose visible points all lie
// in front of its own colour, and the rule still refuses it because too many
// points are hidden behind something else, or because part of it lies
// outside the view, the target wears a quiet cue: a thin darker outline for
// "something is in front of it", a slow pulse of its shadow side for "part
// of it is out of view". The cue goes the moment the camera moves.
//
// It reads the verdict each target's own check left (RemovalTarget::
// blendVerdict), in the frame of that check: no ray of its own. The rule and
// the partial-blend feedback stay as they are. One per level scene (in the
// HUD template); it cues every target of the scene. Main thread only.
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/targets/BlendCheck.h"

class RemovalTarget;

class BlendCue : public engine::Component {
  QUINDLE_COMPONENT(BlendCue)
 public:
  enum class Kind : int { None = 0, InFront = 1, OutOfView = 2 };

  // What a verdict calls for: InFront or OutOfView only when every point that
  // reached a surface saw the target's colour (or the target itself) and at
  // least one did.
  static Kind KindOf(const BlendCheck::Verdict& verdict);

  static constexpr float kFadeIn = 0.3f;     // seconds to full strength
  static constexpr float kPulsePeriod = 1.6f;  // seconds, the out-of-view pulse
  // Camera steps below these in a frame do not count as moving: world units,
  // and the change of its unit forward vector (about a hundredth of a degree).
  static constexpr float kStillDistance = 1e-3f;
  static constexpr float kStillTurn = 2e-4f;

  // The cue a target wears now (None for a target this component does not cue).
  Kind CueOf(const RemovalTarget* target) const;

  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Cue {
    engine::Handle<RemovalTarget> target;
    Kind kind = Kind::None;
    float since = 0;  // game time the cue began
  };
  void Show(RemovalTarget* t, Kind kind, float strength);
  void ClearAll();
  std::unordered_map<RemovalTarget*, Cue> _cues;
  engine::Vector3 _cameraPosition{0};
  engine::Quaternion _cameraRotation{1, 0, 0, 0};
  bool _cameraKnown = false;
};
