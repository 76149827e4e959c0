#pragma once
// LevelCelebration: a short, calm moment of reward when a level is done (or,
// with `playOnStart`, when the outro opens): a soft light washes over the
// screen and a ring of round dots in the room's own colours spreads out from
// the middle and fades, within `seconds`. On the level's UI canvas; the
// completion sound the level already plays goes with it, and `sound`, when
// given, is played once through the canvas's audio source (the outro has no
// completion of its own to sound).
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class AudioClip;
class Image;
}  // namespace engine

class LevelCelebration : public engine::Component {
  QUINDLE_COMPONENT(LevelCelebration)
 public:
  int dots = 14;
  float radius = 420;       // canvas units the ring grows to
  float dotSize = 46;       // canvas units
  float seconds = 1.6f;     // the whole moment; well inside the 4 s completion
  float glowAlpha = 0.22f;  // the light at its brightest
  bool playOnStart = false;
  float startDelay = 0.6f;  // with playOnStart
  std::shared_ptr<engine::AudioClip> sound;

  // The colours of the dots: the distinct colours of the scene's flat-shaded
  // surfaces, the most vivid first, at most `count`; a warm set when the
  // scene has none.
  static std::vector<engine::Color> RoomColours(int count);

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnDisable() override;
  void Celebrate();
  bool celebrated() const { return _celebrated; }

 private:
  bool _subscribed = false;
  bool _celebrated = false;
};
