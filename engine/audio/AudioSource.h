#pragma once
// AudioSource: a component that plays sound through the AudioSystem: its own
// clip (Play, Stop, loop, position) and any number of overlapping one-shots.
// Volume is 0..1 and scales the clip and its one-shots; the master volume
// scales everything. In headless runs and tests the silent device records
// what was played (AudioSystem::Current()->Silent()).
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Tween.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioClip;

class AudioSource final : public Component {
  QUINDLE_COMPONENT(AudioSource)
 public:
  std::shared_ptr<AudioClip> clip;
  bool playOnAwake = false;
  bool loop = false;
  bool mute = false;

  float volume() const;
  void SetVolume(float v);  // clamped to [0, 1]
  void Play();
  void Stop();
  void Pause() { Stop(); }
  void PlayOneShot(const std::shared_ptr<AudioClip>& c) { PlayOneShot(c, 1.0f); }
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale);
  bool isPlaying() const;
  float time() const;  // seconds into the clip
  void SetTime(float seconds);

  // Tweens the volume (linked to this component's object).
  Tween DOFade(float to, float duration);

  void VisitFields(FieldVisitor& v) override;
  // Play, Stop and PlayOneShot (a clip) for UI calls in scene files.
  void VisitOperations(OperationVisitor& v) override;
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  AudioSourceId Source();
  void ApplyClip();
  AudioSourceId id_;
  float volume_ = 1;
  std::shared_ptr<AudioClip> applied_;
};

}  // namespace engine
