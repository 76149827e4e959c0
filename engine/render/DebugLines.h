#pragma once
// DebugLines: coloured lines for the development view. Code anywhere adds
// lines; while the view is on, the renderer draws them over each camera's
// opaque scene (depth-tested, not written), and only then: with the view off
// (the default) adding a line costs a test and nothing is kept. A line lasts
// one frame, or `duration` seconds of game time. Overlay lines skip the depth
// test: they show through whatever lies in front of them, for markers that
// matter wherever they are (the blending check's ray ends behind a target).
//
// One per Runtime (a service, made on first use); the static functions talk
// to the current runtime's. The app turns the view on with F3 or
// --debug-draw. Main thread only.
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

class DebugLines {
 public:
  struct Line {
    Vector3 from{0}, to{0};  // world space
    Color color;
    double expires = 0;    // game time after which it goes; lines added with 0 last one frame
    int frame = 0;         // the frame it was added in
    bool overlay = false;  // drawn over the scene, not hidden by what is in front
  };

  static bool enabled();
  static void SetEnabled(bool on);
  static void Toggle() { SetEnabled(!enabled()); }

  static void AddLine(const Vector3& from, const Vector3& to, const Color& color, float duration = 0);
  static void AddOverlayLine(const Vector3& from, const Vector3& to, const Color& color, float duration = 0);
  // The lines to draw this frame; expired ones are dropped first.
  static const std::vector<Line>& Collect();
  static size_t count() { return Current().lines_.size(); }
  static void Clear() { Current().lines_.clear(); }

  static DebugLines& Current();

 private:
  bool enabled_ = false;
  std::vector<Line> lines_;
};

}  // namespace engine
