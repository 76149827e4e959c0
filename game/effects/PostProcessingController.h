#pragma once
// PostProcessingController: the bloom controller. The glow rises at the end
// of a level, at the hand-over from the boot scene, on a restart or an exit,
// and for as long as a quote is up, then settles back to the scene's own.
// The controller works on its own copy of the volume's settings (made on the
// first frame), so the shared settings asset never changes. With a
// ScreenColorTransition on the same object, the completion and the quick
// swell also fade the screen to its colour.
//
//   call                    curve     to intensity  to threshold  wait (s)  length (s)  screen
//   FadeInBloom()           InExpo    15            0             1.5       2           fades (4) at 3.7 s
//   FadeInBloomQuick()      InExpo    20            0             0         0.5         fades (5) at 0.25 s
//   TweenBloom(i, t, d)     OutExpo   i             t             d         3           -
//   TweenBloomToOriginal()  InExpo    first value   first value   0         2.5         -
// (The FadeInBloom() figures are its editor fields' starting values.) The
// threshold moves over the last three quarters of each swell. Bloom tweens
// run on game time, the screen fades' delays on real time.
#include <memory>

#include "engine/core/Ease.h"
#include "engine/scene/Component.h"

namespace engine {
class PostProcessProfile;
class PostProcessVolume;
}  // namespace engine

class PostProcessingController : public engine::Component {
  QUINDLE_COMPONENT(PostProcessingController)
 public:
  // ---- editor-set -----------------------------------------------------------
  float _BloomTweenDuration = 2;
  float _BloomTweenDelay = 1.5f;
  float _BloomFinalIntensity = 15;
  float _BloomFinalThreshold = 0;
  engine::Ease _BloomEase = engine::Ease::InExpo;

  // ---- state ------------------------------------------------------------------
  engine::Handle<engine::PostProcessVolume> _volume;
  std::shared_ptr<engine::PostProcessProfile> _profile;
  float _initialBloomIntensity = 0;
  float _initialBloomThreshold = 0;

  // Tweens the bloom to `intensity` over `duration` s after `delay` s, and its
  // threshold to `threshold` over the last three quarters of that time.
  virtual void FadeInBloom(float duration, float delay, float intensity, float threshold, engine::Ease ease);
  // The completion swell, then the screen fade.
  virtual void FadeInBloom();
  // Restart and exit: a fast swell and screen fade.
  virtual void FadeInBloomQuick();
  virtual void TweenBloom(float intensity, float threshold, float delay);
  virtual void TweenBloomToOriginal();

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void StartScreenFade(float afterSeconds, float delta);
  bool subscribed_ = false;
};
