#pragma once
// MusicController: a scene's background music, and the sound on/off setting.
//
// On the scene's first frame the music rises over 4 s (starting anywhere in
// the clip with startAtRandomPosition); finishing or quitting the level, or
// any scene change, brings it down again. A restart keeps the playing
// controller alive across the reload, so the music runs on unbroken: the
// reloaded scene's own controller sees _SkipNextStart, silences itself and
// hands the scene to the survivor.
//
// Winning a level: the music dips under the completion sound (to
// kCompleteDuckGain of its authored volume, reached as the sound begins: the
// delay of the scene's SoundEffectsController::levelCompleteRegistered), stays
// there, and fades out from the dip kCompleteFadeDelay seconds after the win.
// The dip keeps the chime in front: at full volume the music's own lead sits
// within a few dB of it.
//
// The master volume is 1 or 0, stored under "Quindle::1::AudioEnabled" and
// restored whenever a controller is created.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameStatic.h"

namespace engine {
class AudioSource;
}

class MusicController : public engine::Component {
  QUINDLE_COMPONENT(MusicController)
 public:
  bool startAtRandomPosition = false;

  // Set by a restart: the controller of the reloaded scene steps aside for
  // the one kept alive through it. One for the whole process.
  static inline GameStatic<bool> _SkipNextStart{false};

  static constexpr float kFadeInSeconds = 4.0f;
  static constexpr float kFadeOutSeconds = 1.5f;
  static constexpr float kCompleteFadeDelay = 2.5f;
  static constexpr float kCompleteFadeSeconds = 3.0f;
  static constexpr float kExitFadeSeconds = 1.0f;
  // The dip under the completion sound: a gain factor (about -9 dB) and the
  // seconds it takes to get there.
  static constexpr float kCompleteDuckGain = 0.35f;
  static constexpr float kCompleteDuckSeconds = 0.3f;

  // Fades the music to 0 over 1.5 s when its source is active, enabled and
  // playing; otherwise does nothing.
  void FadeOut();
  // Stores 1 when the master volume is above 0, else 0 (no flush).
  void SavePersistentAudioState();

  engine::AudioSource* audio() const { return _audio.Get(); }

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void LoadPersistentAudioState();
  void FadeOutMusicOnLevelComplete();
  void FadeOutMusicOnLevelOpen();
  void HandleRestart();
  void HandleLevelExitManual();

  engine::Handle<engine::AudioSource> _audio;
  float _authoredVolume = 1;  // the source's volume as the scene set it
  bool _subscribed = false;
};
