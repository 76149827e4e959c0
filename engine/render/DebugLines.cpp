/*
 * Keeps lines in the current runtime's service, or in one static instance when no runtime is
 * current, so callers need not check for one. Adding stamps a line with its frame and expiry time,
 * and Collect drops old lines by those stamps.
 */
#include "engine/render/DebugLines.h"

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

DebugLines& DebugLines::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    static DebugLines fallback;
    return fallback;
  }
  if (auto* s = rt->Service<DebugLines>()) return *s;
  return *rt->SetService(std::make_unique<DebugLines>());
}

bool DebugLines::enabled() { return Current().enabled_; }

void DebugLines::SetEnabled(bool on) {
  DebugLines& d = Current();
  d.enabled_ = on;
  if (!on) d.lines_.clear();
}

void DebugLines::AddLine(const Vector3& from, const Vector3& to, const Color& color, float duration) {
  DebugLines& d = Current();
  if (!d.enabled_) return;
  d.lines_.push_back({from, to, color, duration > 0 ? Time::timeAsDouble() + duration : 0, Time::frameCount()});
}

void DebugLines::AddOverlayLine(const Vector3& from, const Vector3& to, const Color& color, float duration) {
  DebugLines& d = Current();
  if (!d.enabled_) return;
  d.lines_.push_back(
      {from, to, color, duration > 0 ? Time::timeAsDouble() + duration : 0, Time::frameCount(), /*overlay=*/true});
}

const std::vector<DebugLines::Line>& DebugLines::Collect() {
  DebugLines& d = Current();
  const double now = Time::timeAsDouble();
  const int frame = Time::frameCount();
  // Added at 10 s for 2 s, a line still shows at 12 s and goes after that. Added in frame 7
  // without a duration, it survives repeated calls in frame 7 and goes in frame 8.
  std::erase_if(d.lines_, [&](const Line& l) { return l.expires > 0 ? l.expires < now : l.frame < frame; });
  return d.lines_;
}

}  // namespace engine
