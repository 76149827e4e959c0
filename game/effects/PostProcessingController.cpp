/*
 * Animates bloom intensity and threshold on a private copy of the volume's profile. Start makes
 * the copy, records its first values and subscribes the quick swell to the restart and exit
 * events. The public calls all end in the five-argument FadeInBloom, and two of them also schedule
 * a screen fade through StartScreenFade. Until Start has found a profile, the bloom calls do
 * nothing.
 */
#include "game/effects/PostProcessingController.h"

#include "engine/core/Tweens.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "game/core/GameEvents.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(PostProcessingController)

void PostProcessingController::VisitFields(FieldVisitor& v) {
  v.Field("_BloomTweenDuration", _BloomTweenDuration);
  v.Field("_BloomTweenDelay", _BloomTweenDelay);
  v.Field("_BloomFinalIntensity", _BloomFinalIntensity);
  v.Field("_BloomFinalThreshold", _BloomFinalThreshold);
  v.Field("_BloomEase", _BloomEase);
}

void PostProcessingController::Start() {
  PostProcessVolume* volume = gameObject()->GetComponent<PostProcessVolume>();
  _volume = Handle<PostProcessVolume>(volume);
  if (volume && volume->profileInUse()) {
    _profile = volume->profileInUse()->Clone();
    volume->profile = _profile;
    // Read from the copy before any tween of this controller has touched it, as
    // TweenBloomToOriginal returns to these values.
    _initialBloomIntensity = _profile->bloom.intensity;
    _initialBloomThreshold = _profile->bloom.threshold;
  }
  // Subscribed even when there is no volume or profile: the bloom part then returns early, but the
  // screen fade can still run.
  GameEvents::OnLevelRestartTriggered.Subscribe(this, &PostProcessingController::FadeInBloomQuick);
  GameEvents::OnLevelExitManuallyTriggered.Subscribe(this, &PostProcessingController::FadeInBloomQuick);
  subscribed_ = true;
}

void PostProcessingController::OnDisable() {
  // Subscribed once, on the first frame: after a disable the events no
  // longer reach this controller, also when it is enabled again.
  if (!subscribed_) return;
  GameEvents::OnLevelRestartTriggered.Unsubscribe(this, &PostProcessingController::FadeInBloomQuick);
  GameEvents::OnLevelExitManuallyTriggered.Unsubscribe(this, &PostProcessingController::FadeInBloomQuick);
  subscribed_ = false;
}

// Covers destruction without a prior disable; after one, subscribed_ is already false and the call
// does nothing.
void PostProcessingController::OnDestroy() { OnDisable(); }

void PostProcessingController::FadeInBloom(float duration, float delay, float intensity, float threshold,
                                           Ease ease) {
  if (!_volume || !_profile) return;
  // The tweens hold the settings copy, so they finish safely after the
  // controller is gone; the volume drops the copy with its scene.
  std::shared_ptr<PostProcessProfile> p = _profile;
  Tweens::To([p] { return p->bloom.intensity; }, [p](float v) { p->bloom.intensity = v; }, intensity, duration)
      .SetDelay(delay)
      .SetEase(ease);
  // Starts a quarter of the duration later and lasts three quarters, so both tweens end together.
  // With duration 2 and delay 1.5 the threshold moves from 2.0 s to 3.5 s, and the intensity from
  // 1.5 s to 3.5 s.
  Tweens::To([p] { return p->bloom.threshold; }, [p](float v) { p->bloom.threshold = v; }, threshold,
             0.75f * duration)
      .SetDelay(delay + 0.25f * duration)
      .SetEase(ease);
}

// Does nothing without a ScreenColorTransition on the object. The handle is checked again when the
// delay ends, and delta is written before enabling so the transition starts with the right value.
void PostProcessingController::StartScreenFade(float afterSeconds, float delta) {
  auto* transition = gameObject()->GetComponent<ScreenColorTransition>();
  if (!transition) return;
  Handle<ScreenColorTransition> h(transition);
  Tweens::DelayedCall(afterSeconds, [h, delta] {
    if (!h) return;
    h->delta = delta;
    h->set_enabled(true);
  }).SetLink(h);
}

void PostProcessingController::FadeInBloom() {
  FadeInBloom(_BloomTweenDuration, _BloomTweenDelay, _BloomFinalIntensity, _BloomFinalThreshold, _BloomEase);
  // With the fields' starting values the swell ends at 3.5 s, so the fade begins 0.2 s after it.
  StartScreenFade(3.7f, 4);
}

void PostProcessingController::FadeInBloomQuick() {
  FadeInBloom(0.5f, 0, 20, 0, Ease::InExpo);
  // The fade begins halfway through the 0.5 s swell.
  StartScreenFade(0.25f, 5);
}

void PostProcessingController::TweenBloom(float intensity, float threshold, float delay) {
  FadeInBloom(3, delay, intensity, threshold, Ease::OutExpo);
}

// Called before Start, the recorded values are still 0, but the missing profile makes FadeInBloom
// return without using them.
void PostProcessingController::TweenBloomToOriginal() {
  FadeInBloom(2.5f, 0, _initialBloomIntensity, _initialBloomThreshold, Ease::InExpo);
}
