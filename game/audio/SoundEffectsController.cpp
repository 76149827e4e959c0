/*
 * Maps game events to one-shot sounds on a single audio source. Start seeds the random generator,
 * finds the source and the level's progress controller, then subscribes; OnDestroy takes the
 * subscriptions back. Most handlers hand the source to a DelayedSound, which deals with its own
 * wait, while removals and letters pick clips at random and go through PlayNow. Letters first pass
 * PlayLetter, whose list of end times limits how many overlap. Both objects are held through
 * handles and looked up again at each event, so either may be missing.
 */
#include "game/audio/SoundEffectsController.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/audio/AudioRandom.h"
#include "game/core/GameEvents.h"
#include "game/level/LevelProgressController.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(SoundEffectsController)

void SoundEffectsController::VisitFields(FieldVisitor& v) {
  v.Field("targetRemovedSounds", targetRemovedSounds);
  v.Field("lastTargetRemovedSound", lastTargetRemovedSound);
  v.Field("quoteChunks", quoteChunks);
  v.Field("hint", hint);
  v.Field("quoteAppearStarted", quoteAppearStarted);
  v.Field("quoteSolveRegistered", quoteSolveRegistered);
  v.Field("quoteSolveSnapFinished", quoteSolveSnapFinished);
  v.Field("roomAssembleBegin", roomAssembleBegin);
  v.Field("levelTweenInFinished", levelTweenInFinished);
  v.Field("levelCompleteRegistered", levelCompleteRegistered);
  v.Field("levelRestartTriggered", levelRestartTriggered);
  v.Field("levelExitManuallyTriggered", levelExitManuallyTriggered);
}

void SoundEffectsController::Start() {
  // Replaces the placeholder seed of 0 before any event is subscribed, so no clip is drawn from
  // the unseeded generator.
  _random = AudioRandom::For(gameObject());
  _audioSource = gameObject()->GetComponent<AudioSource>();
  // A missing source is only logged: the subscriptions below still happen, and PlayNow checks the
  // handle on each call.
  if (!_audioSource)
    Log::Warning("SoundEffectsController on " + gameObject()->name() +
                 ": no AudioSource on its object; it plays nothing.");
  // The level's progress controller usually shares this object; a scene that
  // keeps its sounds on an object of their own finds the level's controller
  // by a search.
  LevelProgressController* progress = gameObject()->GetComponent<LevelProgressController>();
  if (!progress)
    if (Runtime* rt = Runtime::Current()) progress = rt->scenes().FindObjectOfType<LevelProgressController>();
  // May still be null when the search finds nothing; HandleTargetRemoved then treats each removal
  // as an ordinary one.
  _levelProgress = progress;

  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Subscribe(this, &SoundEffectsController::HandleTargetRemoved);
  GameEvents::OnHintProvided.Subscribe(this, &SoundEffectsController::HandleHint);
  GameEvents::OnQuoteAppearStarted.Subscribe(this, &SoundEffectsController::HandleQuoteAppearStarted);
  GameEvents::OnQuoteSolveRegistered.Subscribe(this, &SoundEffectsController::HandleQuoteSolvedRegistered);
  GameEvents::OnQuoteSolveSnappingFinished.Subscribe(this, &SoundEffectsController::HandleQuoteSolveSnappingFinished);
  GameEvents::OnLevelAssembleAnimationStarted.Subscribe(this, &SoundEffectsController::HandleLevelAssembleStarted);
  GameEvents::OnLevelInitializeDelayFinished.Subscribe(this, &SoundEffectsController::HandleLevelTweenInFinished);
  GameEvents::OnLevelRestartTriggered.Subscribe(this, &SoundEffectsController::HandleLevelRestartTriggered);
  GameEvents::OnLevelExitManuallyTriggered.Subscribe(this, &SoundEffectsController::HandleLevelExit);
  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &SoundEffectsController::HandleLevelCompleteRegistered);
  GameEvents::OnQuoteLetterAppeared.Subscribe(this, &SoundEffectsController::HandleQuoteLetterAppear);
  GameEvents::OnQuoteLetterDisappeared.Subscribe(this, &SoundEffectsController::HandleQuoteLetterDisappear);
  GameEvents::OnQuoteReadAndDismissed.Subscribe(this, &SoundEffectsController::HandleQuoteDismissed);
  // Two flags, because the letter-appear subscription can end earlier than the rest, in
  // HandleQuoteLetterDisappear.
  _subscribed = true;
  _letterAppearSubscribed = true;
}

void SoundEffectsController::OnDestroy() {
  // False when Start never ran, in which case there is nothing to take back.
  if (!_subscribed) return;
  _subscribed = false;
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Unsubscribe(this, &SoundEffectsController::HandleTargetRemoved);
  GameEvents::OnHintProvided.Unsubscribe(this, &SoundEffectsController::HandleHint);
  GameEvents::OnQuoteAppearStarted.Unsubscribe(this, &SoundEffectsController::HandleQuoteAppearStarted);
  GameEvents::OnQuoteSolveRegistered.Unsubscribe(this, &SoundEffectsController::HandleQuoteSolvedRegistered);
  GameEvents::OnQuoteSolveSnappingFinished.Unsubscribe(this, &SoundEffectsController::HandleQuoteSolveSnappingFinished);
  GameEvents::OnLevelAssembleAnimationStarted.Unsubscribe(this, &SoundEffectsController::HandleLevelAssembleStarted);
  GameEvents::OnLevelInitializeDelayFinished.Unsubscribe(this, &SoundEffectsController::HandleLevelTweenInFinished);
  GameEvents::OnLevelRestartTriggered.Unsubscribe(this, &SoundEffectsController::HandleLevelRestartTriggered);
  GameEvents::OnLevelExitManuallyTriggered.Unsubscribe(this, &SoundEffectsController::HandleLevelExit);
  GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &SoundEffectsController::HandleLevelCompleteRegistered);
  // Already gone when a letter has disappeared; removing it twice would take
  // nothing, but the flag keeps the pairing exact.
  if (_letterAppearSubscribed)
    GameEvents::OnQuoteLetterAppeared.Unsubscribe(this, &SoundEffectsController::HandleQuoteLetterAppear);
  _letterAppearSubscribed = false;
  GameEvents::OnQuoteLetterDisappeared.Unsubscribe(this, &SoundEffectsController::HandleQuoteLetterDisappear);
  GameEvents::OnQuoteReadAndDismissed.Unsubscribe(this, &SoundEffectsController::HandleQuoteDismissed);
}

void SoundEffectsController::PlayNow(const std::shared_ptr<AudioClip>& clip) {
  // An unset clip goes to the source as it is; the source ignores it.
  if (AudioSource* source = _audioSource.Get()) source->PlayOneShot(clip);
}

void SoundEffectsController::HandleTargetRemoved() {
  // Only the removal that completed the level: a count of 0 alone is also
  // what the controller shows before it has counted.
  LevelProgressController* progress = _levelProgress.Get();
  // With three targets, the first two removals leave counts of 2 and 1 and fall through to the
  // random pick; the third leaves 0 with the level completed and plays the final sound. The flag
  // lets that happen once per controller, so a removal reported after it gets an ordinary sound.
  if (progress && progress->completed() && progress->numTargetsLeft() <= 0 && !_lastRemovalPlayed) {
    _lastRemovalPlayed = true;
    // The return that follows holds even if this clip is unset: the completing removal is then
    // silent and does not fall back to a random clip.
    PlayNow(lastTargetRemovedSound);
    return;
  }
  // Must come before the draw, since an empty list has no valid index.
  if (targetRemovedSounds.empty()) return;
  int n = static_cast<int>(targetRemovedSounds.size());
  // The result is used directly as an index, so this relies on the integer Range leaving out its
  // upper bound: three clips give 0, 1 or 2. Keep n an int, as Range also takes floats.
  PlayNow(targetRemovedSounds[static_cast<size_t>(_random.Range(0, n))]);
}

// The source is looked up when the event arrives, not when the sound's delay has passed; the hint
// object itself plays no part in the choice of sound.
void SoundEffectsController::HandleHint(const LevelObject*) { hint.Play(_audioSource.Get()); }
void SoundEffectsController::HandleQuoteAppearStarted() { quoteAppearStarted.Play(_audioSource.Get()); }
// NOLINTNEXTLINE(performance-unnecessary-value-param): an event handler takes the event's own argument type
void SoundEffectsController::HandleQuoteSolvedRegistered(std::shared_ptr<Material>) {
  quoteSolveRegistered.Play(_audioSource.Get());
}
void SoundEffectsController::HandleQuoteSolveSnappingFinished(float) {
  quoteSolveSnapFinished.Play(_audioSource.Get());
}
void SoundEffectsController::HandleLevelAssembleStarted() { roomAssembleBegin.Play(_audioSource.Get()); }
void SoundEffectsController::HandleLevelTweenInFinished() { levelTweenInFinished.Play(_audioSource.Get()); }
void SoundEffectsController::HandleLevelExit() { levelExitManuallyTriggered.Play(_audioSource.Get()); }
void SoundEffectsController::HandleLevelCompleteRegistered() { levelCompleteRegistered.Play(_audioSource.Get()); }
void SoundEffectsController::HandleQuoteDismissed() { hint.Play(_audioSource.Get()); }

void SoundEffectsController::HandleLevelRestartTriggered() {
  // The scene reloads 1.5 s after the restart was asked for: the effects
  // fade out over its last half second. A second restart starts another fade
  // from the volume it finds.
  if (AudioSource* source = _audioSource.Get()) source->DOFade(0, kRestartFadeDuration).SetDelay(kRestartFadeDelay);
  // Uses the same source the fade acts on, so this sound has 1 second before the volume starts to
  // fall; any delay set on it eats into that second.
  levelRestartTriggered.Play(_audioSource.Get());
}

// Each accepted letter records when its clip will end, and that record is the voice count; the
// source itself is not asked. With 0.5 s clips started at 10.00, 10.02 and 10.04, a letter at
// 10.06 finds three ends still ahead and is dropped. At 10.50 the first end has been reached, so a
// letter may play again. Dropped letters are not queued for later.
void SoundEffectsController::PlayLetter(const std::shared_ptr<AudioClip>& clip) {
  // Leaves before clip->Length() is reached, and an unset clip takes up neither a voice nor the
  // frame's one start.
  if (!clip) {
    PlayNow(clip);  // handed on unchanged, as every unset clip is
    return;
  }
  const double now = Time::unscaledTimeAsDouble();
  // Exact comparison of doubles is intended: calls within one frame read the same time. The
  // initial -1.0 lets the first letter through.
  if (now == _lastLetterStart) return;  // one letter sound per frame
  // Finished voices are cleared before the count is taken; otherwise the list would stay at three
  // and silence the letters for good.
  std::erase_if(_letterEnds, [now](double end) { return end <= now; });
  if (static_cast<int>(_letterEnds.size()) >= kMaxLetterVoices) return;
  // Unscaled time, so that slowing or pausing the game's clock does not stretch the reckoned
  // length of a sound.
  _letterEnds.push_back(now + clip->Length());
  _lastLetterStart = now;
  PlayNow(clip);
}

void SoundEffectsController::WarnNoQuoteChunk() {
  // Shared by the appear and disappear handlers, so dozens of letters leave one log line between
  // them.
  if (_warnedNoQuoteChunk) return;
  _warnedNoQuoteChunk = true;
  Log::Warning("SoundEffectsController on " + gameObject()->name() +
               ": quoteChunks has no clip set; quote letters play no sound.");
}

void SoundEffectsController::HandleQuoteLetterAppear() {
  if (quoteChunks.empty()) {
    WarnNoQuoteChunk();
    return;
  }
  int n = static_cast<int>(quoteChunks.size());
  const std::shared_ptr<AudioClip>& clip = quoteChunks[static_cast<size_t>(_random.Range(0, n))];
  // The scan runs only when the drawn entry is unset, and warns only if the whole list is. One gap
  // among set clips just makes this letter silent, unlike in HandleQuoteLetterDisappear, which
  // looks for a substitute.
  if (!clip && std::none_of(quoteChunks.begin(), quoteChunks.end(), [](const auto& c) { return c != nullptr; }))
    WarnNoQuoteChunk();
  PlayLetter(clip);
}

void SoundEffectsController::HandleQuoteLetterDisappear() {
  // The first letter to vanish comes before the room assembles, whose pieces
  // flicker in with the letters' flicker: from now on appearing is silent.
  if (_letterAppearSubscribed) {
    // Nothing here subscribes again, so appearing letters stay silent for the rest of this
    // controller's life.
    GameEvents::OnQuoteLetterAppeared.Unsubscribe(this, &SoundEffectsController::HandleQuoteLetterAppear);
    _letterAppearSubscribed = false;
  }
  if (quoteChunks.empty()) {
    WarnNoQuoteChunk();
    return;
  }
  int n = static_cast<int>(quoteChunks.size());
  // Held by value rather than by reference, because the loop below may put another clip in its
  // place without altering the list.
  std::shared_ptr<AudioClip> clip = quoteChunks[static_cast<size_t>(_random.Range(0, n))];
  if (!clip) {
    // An unset draw falls back to the first set clip. For a list of unset, A, B, drawing index 0
    // or 1 gives A and index 2 gives B, so gaps favour the earliest clip.
    for (const auto& c : quoteChunks)
      if (c) {
        clip = c;
        break;
      }
  }
  // Reached only when no entry in the list is set.
  if (!clip) {
    WarnNoQuoteChunk();
    return;
  }
  PlayLetter(clip);
}
