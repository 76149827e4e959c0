#pragma once
// SoundEffectsController: the sound of every moment of play. It listens on
// the event bus and plays one-shots through the audio source on its own
// object: each removal (a random pick of several clips) and the final one;
// for the quote its appearance, its letters, the solve and the snap; the
// room coming together; hints; and the level opening, being won, restarted
// or left.
//
// The last-removal sound is for the removal that completes the level. The
// level progress controller handles each removal first (it subscribes when
// enabled, before any first frame), so it has already said here whether this
// removal completed the level; a removal before the level counted its targets
// leaves the count at 0 without completing and sounds like any other.
//
// Letters: a quote shows dozens of letters within two seconds. At most
// kMaxLetterVoices letter sounds play at once and at most one starts per
// frame; the others are skipped, so the letters patter under the designed
// effects instead of piling up into the loudest moment of the game.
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
  // Letter sounds sounding at once, at most.
  static constexpr int kMaxLetterVoices = 3;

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
  // Plays a letter sound unless the letter budget is spent.
  void PlayLetter(const std::shared_ptr<engine::AudioClip>& clip);
  // Logs, once per controller, that quoteChunks has nothing to play.
  void WarnNoQuoteChunk();

  engine::Handle<engine::AudioSource> _audioSource;
  engine::Handle<LevelProgressController> _levelProgress;
  bool _subscribed = false;
  bool _letterAppearSubscribed = false;
  bool _warnedNoQuoteChunk = false;
  bool _lastRemovalPlayed = false;  // the completing removal sounded
  std::vector<double> _letterEnds;  // unscaled end times of sounding letters
  double _lastLetterStart = -1.0;   // unscaled time of the last letter start
  engine::Random _random{0};        // seeded on the first frame (AudioRandom)
};
