#pragma once
// SoundEffectsController: the sound of every moment of play. It listens on
// the event bus and plays one-shots through the audio source on its own
// object: a removal (one of several clips at random), the last removal, the
// quote's appearance, letters and snap, the room assembling, the level's
// start, completion, restart and exit, and hints.
//
// It reads the level progress controller's count to tell the last removal
// from the others; that controller handles each removal first (it subscribes
// when enabled, before any first frame), so the count seen here is the one
// after the removal.
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/audio/DelayedSound.h"

namespace engine {
class AudioClip;
class AudioSource;
class Material;
}  // namespace engine
class LevelObject;
class LevelProgressController;

class SoundEffectsController : public engine::Component {
  QUINDLE_COMPONENT(SoundEffectsController)
 public:
  // A removal that leaves targets: one of these at random.
  std::vector<std::shared_ptr<engine::AudioClip>> targetRemovedSounds;
  // The removal that leaves none.
  std::shared_ptr<engine::AudioClip> lastTargetRemovedSound;
  // Quote letters appearing and disappearing: one of these at random.
  std::vector<std::shared_ptr<engine::AudioClip>> quoteChunks;
  DelayedSound hint;  // a hint, and the dismissal of the quote
  DelayedSound quoteAppearStarted;
  DelayedSound quoteSolveRegistered;
  DelayedSound quoteSolveSnapFinished;
  DelayedSound roomAssembleBegin;
  DelayedSound levelTweenInFinished;
  DelayedSound levelCompleteRegistered;
  DelayedSound levelRestartTriggered;
  DelayedSound levelExitManuallyTriggered;

  // Seconds of the restart fade and the wait before it (the scene reloads
  // 1.5 s after the restart was asked for).
  static constexpr float kRestartFadeDelay = 1.0f;
  static constexpr float kRestartFadeDuration = 0.5f;

  engine::AudioSource* audioSource() const { return _audioSource.Get(); }

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnDestroy() override;

 private:
  void HandleTargetRemoved();
  void HandleHint(const LevelObject* hintObject);
  void HandleQuoteAppearStarted();
  void HandleQuoteSolvedRegistered(std::shared_ptr<engine::Material> material);
  void HandleQuoteSolveSnappingFinished(float tweenOutDelay);
  void HandleLevelAssembleStarted();
  void HandleLevelTweenInFinished();
  void HandleLevelRestartTriggered();
  void HandleLevelExit();
  void HandleLevelCompleteRegistered();
  void HandleQuoteLetterAppear();
  void HandleQuoteLetterDisappear();
  void HandleQuoteDismissed();

  void PlayNow(const std::shared_ptr<engine::AudioClip>& clip);
  // Logs, once per controller, that quoteChunks has nothing to play.
  void WarnNoQuoteChunk();

  engine::Handle<engine::AudioSource> _audioSource;
  engine::Handle<LevelProgressController> _levelProgress;
  bool _subscribed = false;
  bool _letterAppearSubscribed = false;
  bool _warnedNoQuoteChunk = false;
  engine::Random _random{0};  // seeded on the first frame (AudioRandom)
};
