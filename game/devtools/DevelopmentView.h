#pragma once
// DevelopmentView: what a developer sees with the debug lines on (F3, or
// --debug-draw from the start). Each frame it runs the blending check of
// every active removal target from the camera as it is now, with every point
// recorded, and marks where each ray ended, coloured by what it met; a small
// legend names the colours. L logs the active targets
// (LevelProgressController::LogActiveTargetsRequested). Turning it on or off
// is one log line.
//
// The check it runs is a preview (RemovalTarget::PreviewCheckInternal): the
// targets' own verdicts, receivers and timers stay as they were, so turning
// the view on changes nothing in play. With the view off a frame costs one
// key test and one flag test: no ray, no marker, no legend.
//
// A marker is a small square facing the camera, a few pixels across whatever
// the distance, drawn over the scene (an overlay debug line): a ray through a
// vertex ends on the wall behind the target, where the target itself would
// hide it. Filled: a point the rule looked at; hollow: a point the rule had
// no need for (its first pass stopped earlier) shown only for the picture.
//
// It runs inside the game's frame loop through a LateUpdate hook of the
// runtime it is made with (after the camera has moved and the targets have
// checked). Main thread only; it must not outlive that runtime.
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/scene/Object.h"
#include "game/targets/BlendCheck.h"

namespace engine {
class GameObject;
}
class RemovalTarget;

class DevelopmentView {
 public:
  struct Marker {
    RemovalTarget* target = nullptr;
    BlendCheck::Outcome outcome = BlendCheck::Outcome::NoHit;
    bool decisive = true;
    int index = 0;           // the vertex the ray went through
    engine::Vector3 end{0};  // world position where the ray ended
  };

  explicit DevelopmentView(engine::Runtime& rt);
  ~DevelopmentView();
  DevelopmentView(const DevelopmentView&) = delete;
  DevelopmentView& operator=(const DevelopmentView&) = delete;

  // The colour of each outcome's markers (and of its legend row).
  static engine::Color ColorOf(BlendCheck::Outcome outcome);
  // The legend's words for it.
  static const char* LabelOf(BlendCheck::Outcome outcome);

  // The markers of the last frame the view was on (empty while it is off).
  const std::vector<Marker>& markers() const { return _markers; }
  // The legend while the view shows it, else null.
  engine::GameObject* legend() const { return _legend.Get(); }
  // Rays the view's own checks have cast.
  long long raysCast() const { return _check.raysCast(); }

  // One frame of the view: the keys, then (when on) the markers and the legend.
  void Tick();

 private:
  void DrawMarker(const engine::Vector3& end, const engine::Color& color, bool filled);
  void ShowLegend();
  void HideLegend();

  engine::Runtime& _rt;
  engine::Runtime::HookId _hook = 0;
  BlendCheck _check;
  std::vector<Marker> _markers;
  engine::Handle<engine::GameObject> _legend;
  bool _wasOn = false;  // the view's state at the last frame, for the log line when it changes
};
