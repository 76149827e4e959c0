#pragma once
// Quote: the opening quote of a level, a text of 3D letters (child objects
// with one renderer each) that reads only from the direction the quote faces.
//
// On its first frame it hides the room, faces the camera, frames it
// orthographically, scrambles the camera's view and colours the letters and
// the sky; then it flickers the letters into view. Every frame it tests
// whether the camera looks along the quote (view and up directions both within
// _SnapDistance); when they do, the camera snaps onto the exact view, the
// letters wash to white and pulse, and after _TweenOutDelay + 1 s a tap
// (released, not over UI) dismisses the quote: the letters vanish one by one,
// the room assembles piece by piece and OnQuoteTweenOutFinished lets the level
// count its targets. Each step raises its game event (GameEvents.h).
//
// Times are seconds of game time (the game never changes the time scale).
// The sky material is shared by every scene: whatever the quote changes on it
// is put back when the quote is disabled.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Sequence.h"
#include "engine/core/Task.h"
#include "engine/core/Tween.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameStatic.h"

namespace engine {
class Camera;
class GameObject;
class Material;
class Renderer;
}  // namespace engine
class CameraMouseOrbit;

class Quote : public engine::Component {
  QUINDLE_COMPONENT(Quote)
 public:
  // Set by the pause menu's restart once the quote was dismissed: the next
  // quote to start removes itself at once (room shown) and clears the flag.
  static inline GameStatic<bool> _SkipNextStart{false};

  engine::Handle<engine::GameObject> room;  // found by the name "Room" when unset
  float _SnapDistance = 0.001f;             // solved when both dot products exceed 1 - this
  float _TweenOutDelay = 0.5f;              // after the solve, before the letters pulse
  float _bloomIntensity = 0;                // what the quote asks of the bloom while it shows
  float _bloomThreshold = 0;

  void SetBloomParams(float intensity, float threshold);

  // The camera size factor for a width / height `aspect`: 1.8 for portrait
  // and square screens, easing to 1 at 1.5 and wider.
  static float SizeFactor(float aspect);

  // WCAG relative luminance of an sRGB colour (0 black, 1 white), and the
  // contrast ratio of two colours, from 1 (the same) to 21 (black on white).
  static float RelativeLuminance(const engine::Color& c);
  static float ContrastRatio(const engine::Color& a, const engine::Color& b);
  // Least contrast between every letter colour and every sky colour; the
  // letters brighten towards white after the solve, which only adds to it.
  static constexpr float kMinContrast = 4.5f;
  // Makes the quote readable by value, not by hue alone: letters too dark to
  // stand out even from black gain value (then lose saturation) until they
  // can, and each sky colour (the complementary hue of a letter colour, with
  // its saturation) takes the highest value at which it stands at least
  // kMinContrast from both letter colours. `top` and `bottom` are the
  // letters' colours, changed in place; the sky's come out.
  static void MakeLegible(engine::Color& top, engine::Color& bottom, engine::Color& skyBottom, engine::Color& skyTop);
  // Whether a camera with view `cf` and up `cu` reads a quote facing `qf`
  // with up `qu` (the per-frame test, in its own precision).
  static bool IsAligned(const engine::Vector3& cf, const engine::Vector3& cu, const engine::Vector3& qf,
                        const engine::Vector3& qu, float snapDistance);

  // Inserts the flicker of `r` at `delay` into `s`: `count` visibility flips
  // 0.05-0.15 s apart, then shown; OnQuoteLetterAppeared at the start and
  // when the last step shows a hidden letter.
  void Flicker(engine::Sequence& s, engine::Renderer* r, int count, float delay);

  engine::Task HandleQuoteSolved();
  engine::Task HandleQuoteDismissed();
  // Authoring: shows every letter (the generator leaves them hidden).
  void SetCharacterRenderersEnabled();
  // Authoring: places the quote 10 units in front of the main camera, centred
  // by its generator's bounds.
  void AlignWithCamera();

  bool isQuoteSolved() const { return _isQuoteSolved; }
  bool isQuoteRemovalTimeoutReached() const { return _isQuoteRemovalTimeoutReached; }
  bool isQuoteReadAndDismissed() const { return _isQuoteReadAndDismissed; }
  const std::vector<engine::Renderer*>& characterRenderers() const { return _characterRenderers; }

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void AppearAnimation();
  engine::Task TweenOut();
  // The letter indices in a random order (a new generator each time).
  std::vector<size_t> ShuffledLetters() const;
  std::shared_ptr<engine::Material> LetterMaterial() const;

  CameraMouseOrbit* _cameraOrbit = nullptr;
  engine::Camera* _camera = nullptr;
  std::vector<engine::Renderer*> _characterRenderers;
  bool _isQuoteSolved = false;
  bool _isQuoteRemovalTimeoutReached = false;
  bool _isQuoteReadAndDismissed = false;
  bool _started = false;  // the start-up ran to its end (not skipped, a room found)
  std::shared_ptr<engine::Material> _skybox;
  std::vector<engine::Tween> _skyTweens;  // the dismissal's, stopped when the sky is put back
  engine::Color _skyboxOriginalTopColor;
  engine::Color _skyboxOriginalBottomColor;
};
