#pragma once
// PostProcessingController: the bloom controller. Bloom swells when a level
// is completed, when the boot scene hands over, when the level is restarted
// or left, and while a quote shows; it returns to the scene's setting after.
// The controller works on its own copy of the volume's settings (made on the
// first frame), so the shared settings asset never changes. With a
// ScreenColorTransition on the same object, the completion and the quick
// swell also fade the screen to its colour.
//
//   operation               duration  delay  intensity  threshold  ease      screen fade
//   FadeInBloom()           2         1.5    15         0          InExpo    delta 4 after 3.7 s
//   FadeInBloomQuick()      0.5       0      20         0          InExpo    delta 5 after 0.25 s
//   TweenBloom(i, t, d)     3         d      i          t          OutExpo   none
//   TweenBloomToOriginal()  2.5       0      initial    initial    InExpo    none
// (FadeInBloom()'s row shows the defaults of the editor-set fields.) The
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
