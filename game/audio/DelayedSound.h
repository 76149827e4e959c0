#pragma once
// DelayedSound: a clip with an optional wait, played once through an audio
// source. One instance per field that holds it; set per scene.
#include <memory>

#include "engine/scene/Field.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class DelayedSound {
 public:
  // May be unset: then Play does nothing.
  std::shared_ptr<engine::AudioClip> sound;
  // Wait before playing, seconds of real time; at or below 0 there is none.
  float delay = 0;

  // Plays `sound` once on `audioSource` as a one-shot, overlapping whatever
  // the source plays, now or after `delay`. The delayed play finds the source
  // through a weak handle: a source destroyed meanwhile plays nothing.
  void Play(engine::AudioSource* audioSource) const;

  void VisitFields(engine::FieldVisitor& v) {
    v.Field("sound", sound);
    v.Field("delay", delay);
  }
};
