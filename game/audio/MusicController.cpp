#include "game/audio/MusicController.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tween.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/audio/AudioRandom.h"
#include "game/audio/SoundEffectsController.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(MusicController)

void MusicController::VisitFields(FieldVisitor& v) { v.Field("startAtRandomPosition", startAtRandomPosition); }

void MusicController::Awake() { LoadPersistentAudioState(); }

// With nothing stored the default 1 means full volume; 0 or a negative value mutes. Without an
// audio system nothing is read.
void MusicController::LoadPersistentAudioState() {
  AudioSystem* audio = AudioSystem::Current();
  if (!audio) return;
  int32_t stored = Preferences::Current().GetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, 1);
  audio->SetMasterVolume(stored > 0 ? 1.0f : 0.0f);
}

void MusicController::SavePersistentAudioState() {
  AudioSystem* audio = AudioSystem::Current();
  // A missing audio system counts as sound on. Only on or off is kept: a volume of 0.3 is stored
  // as 1 and comes back as 1.0.
  float master = audio ? audio->GetMasterVolume() : 1.0f;
  Preferences::Current().SetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, master > 0 ? 1 : 0);
}

void MusicController::Start() {
  _audio = gameObject()->GetComponentInChildren<AudioSource>();

  if (_SkipNextStart) {
    // A restart kept the playing controller alive: this one gives way.
    gameObject()->SetActive(false);
    set_enabled(false);
    if (AudioSource* a = _audio.Get()) a->Stop();
    _SkipNextStart = false;
    if (Runtime* rt = Runtime::Current()) {
      SceneManager& scenes = rt->scenes();
      if (MusicController* survivor = scenes.FindObjectOfType<MusicController>())
        scenes.MoveGameObjectToScene(survivor->gameObject(), scenes.activeScene());
    }
    return;
  }

  AudioSource* a = _audio.Get();
  if (!a) {
    Log::Warning("MusicController on " + gameObject()->name() +
                 ": no AudioSource on the object or its children; no music.");
  } else {
    const float authored = a->volume();
    _authoredVolume = authored;
    a->SetVolume(0);
    if (startAtRandomPosition && a->clip)
      a->SetTime(AudioRandom::For(gameObject()).Range(0.0f, static_cast<float>(a->clip->Length())));
    // A source that does not start by itself starts here, already silent, so
    // the first frame of music never sounds at full volume.
    if (!a->isPlaying() && a->clip) a->Play();
    a->DOFade(authored, kFadeInSeconds);
  }

  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &MusicController::FadeOutMusicOnLevelComplete);
  GameEvents::OnLevelOpenTriggered.Subscribe(this, &MusicController::FadeOutMusicOnLevelOpen);
  GameEvents::OnLevelRestartTriggered.Subscribe(this, &MusicController::HandleRestart);
  GameEvents::OnLevelExitManuallyTriggered.Subscribe(this, &MusicController::HandleLevelExitManual);
  _subscribed = true;
}

void MusicController::OnDestroy() {
  // Covers a controller that gave way in Start or was destroyed before Start ran.
  if (!_subscribed) return;
  _subscribed = false;
  GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &MusicController::FadeOutMusicOnLevelComplete);
  GameEvents::OnLevelOpenTriggered.Unsubscribe(this, &MusicController::FadeOutMusicOnLevelOpen);
  GameEvents::OnLevelRestartTriggered.Unsubscribe(this, &MusicController::HandleRestart);
  GameEvents::OnLevelExitManuallyTriggered.Unsubscribe(this, &MusicController::HandleLevelExitManual);
}

void MusicController::FadeOut() {
  AudioSource* a = _audio.Get();
  if (!a || !a->isActiveAndEnabled() || !a->isPlaying()) return;
  a->DOFade(0, kFadeOutSeconds);
}

void MusicController::FadeOutMusicOnLevelComplete() {
  AudioSource* a = _audio.Get();
  if (!a) return;
  // The dip lands as the completion sound starts. A fade still under way (a
  // quick win during the 4 s rise) gives way to it, so that no two tweens
  // write the volume at once.
  const SoundEffectsController* effects = Runtime::Current()->scenes().FindObjectOfType<SoundEffectsController>();
  if (effects && effects->levelCompleteRegistered.sound) {
    const float soundStart = std::max(0.0f, effects->levelCompleteRegistered.delay);
    const float duckStart = std::max(0.0f, soundStart - kCompleteDuckSeconds);
    if (duckStart + kCompleteDuckSeconds <= kCompleteFadeDelay) {
      Tweens::Kill(a);
      const float dipped = std::min(a->volume(), _authoredVolume * kCompleteDuckGain);
      a->DOFade(dipped, kCompleteDuckSeconds).SetDelay(duckStart);
    }
  }
  // From wherever the dip left it.
  a->DOFade(0, kCompleteFadeSeconds).SetDelay(kCompleteFadeDelay);
}

void MusicController::FadeOutMusicOnLevelOpen() { FadeOut(); }

// Shorter than FadeOut, 1 s against 1.5 s, and it does not test whether the source is playing.
void MusicController::HandleLevelExitManual() {
  if (AudioSource* a = _audio.Get()) a->DOFade(0, kExitFadeSeconds);
}

void MusicController::HandleRestart() {
  // Only a root object can outlive the scene; the music leaves the object it
  // was placed under (the scene's sound effects go with the scene).
  GameObject* go = gameObject();
  if (go->transform()->parent()) go->transform()->SetParent(nullptr, true);
  GameObject::DontDestroyOnLoad(go);
  // Has to be set before the reloaded scene's controller runs Start, which is where it is read.
  _SkipNextStart = true;
}
