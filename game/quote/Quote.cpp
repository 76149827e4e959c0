/*
 * Runs a quote puzzle from its appearance to the return of the room. Start hides the room, turns
 * the quote to the camera, gives the orbit a random rotation and picks colours; Update then
 * compares both orientations until they match. HandleQuoteSolved whitens the letters and, after a
 * wait, lets a click or tap start HandleQuoteDismissed, which removes the letters, brings the room
 * back and switches the quote off. The flags _started, _isQuoteSolved,
 * _isQuoteRemovalTimeoutReached and _isQuoteReadAndDismissed are set in that order and keep a
 * stage from running early or twice.
 */
#include "game/quote/Quote.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/effects/PostProcessingController.h"
#include "game/quote/MeshTextGenerator.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(Quote)

float Quote::RelativeLuminance(const Color& c) {
  // Undoes the sRGB transfer curve, because luminance is a weighted sum of linear light and not of
  // the stored channel values.
  auto linear = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float Quote::ContrastRatio(const Color& a, const Color& b) {
  const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // The ratio does not depend on the argument order and runs from 1 for equal luminances to 1.05 /
  // 0.05 = 21 for white on black.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

namespace {

const Color kWhite(1, 1, 1, 1);

// The complementary hue of `c`, with its saturation and value.
Color ShiftColor(const Color& c) {
  float h, s, v;
  Color::RGBToHSV(c, h, s, v);
  // Hue is a fraction of a full turn, so half a turn is 0.5: a hue of 0.8 becomes 1.3 and wraps to
  // 0.3.
  h += 0.5f;
  while (h > 1) h -= 1;
  Color out = Color::HSVToRGB(h, s, v);
  out.a = 1;
  return out;
}

// A quick weighting of the stored channel values, used to tell which of two letter colours is
// darker; the contrast rules use RelativeLuminance instead.
float Grey(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// What the contrast is held to, a little above the promise: the sky's
// gradient mixes its two colours and the frame is stored in 8 bits.
constexpr float kContrastWithMargin = Quote::kMinContrast + 0.2f;
// A letter this bright can stand kContrastWithMargin from a sky that keeps
// some of its colour (black would give it 7).
constexpr float kLetterLuminance = 0.3f;

// The dot product as the solve test takes it: single precision, summed y, x, z.
float Dot(const Vector3& a, const Vector3& b) {
  float d = a.y * b.y;
  d += a.x * b.x;
  d += a.z * b.z;
  return d;
}

}  // namespace

void Quote::VisitFields(FieldVisitor& v) {
  v.Field("room", room);
  v.Field("_SnapDistance", _SnapDistance);
  v.Field("_TweenOutDelay", _TweenOutDelay);
  v.Field("_bloomIntensity", _bloomIntensity);
  v.Field("_bloomThreshold", _bloomThreshold);
}

void Quote::VisitOperations(OperationVisitor& v) {
  v.Operation("SetCharacterRenderersEnabled", &Quote::SetCharacterRenderersEnabled);
  v.Operation("AlignWithCamera", &Quote::AlignWithCamera);
}

void Quote::SetBloomParams(float intensity, float threshold) {
  _bloomIntensity = intensity;
  _bloomThreshold = threshold;
}

// Adjusts the letters first and derives the sky from the result, since the sky is searched against
// the final letter colours. `top` and `bottom` are read and may be changed; the two sky colours
// are only written.
void Quote::MakeLegible(Color& top, Color& bottom, Color& skyBottom, Color& skyTop) {
  for (Color* letter : {&top, &bottom}) {
    float h, sat, v;
    Color::RGBToHSV(*letter, h, sat, v);
    // Brightness rises to its maximum before any saturation is given up, so the hue survives as
    // long as possible. Pure blue has luminance 0.07 at full brightness, so it loses saturation in
    // steps of 0.05 down to about 0.45. The loop ends at white at the latest, whose luminance is
    // 1.
    while (RelativeLuminance(*letter) < kLetterLuminance && (v < 1 || sat > 0)) {
      if (v < 1) v = std::min(1.0f, v + 0.05f);
      else sat = std::max(0.0f, sat - 0.05f);
      *letter = Color::HSVToRGB(h, sat, v);
      letter->a = 1;
    }
  }
  auto legibleSky = [&](const Color& letter) {
    const Color hue = ShiftColor(letter);
    float h, sat, v;
    Color::RGBToHSV(hue, h, sat, v);
    auto at = [&](float value) {
      Color c = Color::HSVToRGB(h, sat, value);
      c.a = 1;
      return c;
    };
    // Each sky colour is tested against both letter colours, because either end of the sky's
    // gradient may lie behind either end of the letters'.
    auto readable = [&](const Color& sky) {
      return ContrastRatio(sky, top) >= kContrastWithMargin && ContrastRatio(sky, bottom) >= kContrastWithMargin;
    };
    if (readable(at(v))) return at(v);
    // The highest value that still reads: between 0 (black, which does) and v.
    float lo = 0, hi = v;
    for (int i = 0; i < 20; ++i) {
      const float mid = (lo + hi) / 2;
      (readable(at(mid)) ? lo : hi) = mid;
    }
    // `lo` is either black or a value that passed the test, while `hi` never passed, so `lo` is
    // the one to return. Twenty halvings bring the two within a millionth of the starting value.
    return at(lo);
  };
  skyBottom = legibleSky(bottom);
  skyTop = legibleSky(top);
}

float Quote::SizeFactor(float aspect) {
  // Narrow windows get a larger view: aspect 1 or less gives 1.8, 1.25 gives 1.4, and 1.5 or more
  // gives 1.
  const float t = std::clamp((aspect - 1.0f) / (1.5f - 1.0f), 0.0f, 1.0f);
  return 1.8f + (1.0f - 1.8f) * t;
}

bool Quote::IsAligned(const Vector3& cf, const Vector3& cu, const Vector3& qf, const Vector3& qu, float snapDistance) {
  // Both dot products have to exceed this limit, so the camera must match in direction and in
  // roll. For unit vectors a snap distance of 0.01 gives 0.99, an angle of about 8 degrees.
  const double limit = 1.0 - static_cast<double>(snapDistance);
  if (!(static_cast<double>(Dot(cf, qf)) > limit)) return false;
  return static_cast<double>(Dot(cu, qu)) > limit;
}

std::shared_ptr<Material> Quote::LetterMaterial() const {
  for (Renderer* r : _characterRenderers)
    if (r) return r->sharedMaterial();
  return nullptr;
}

void Quote::Start() {
  // The flag is used up by this one Start. Nothing has been changed yet, and _skybox is not set,
  // so OnDisable has no colours to put back.
  if (_SkipNextStart) {
    gameObject()->SetActive(false);
    set_enabled(false);
    _SkipNextStart = false;
    return;
  }
  _camera = Camera::main();
  _cameraOrbit = _camera ? _camera->gameObject()->GetComponent<CameraMouseOrbit>() : nullptr;
  if (!room.Get()) room = Handle<GameObject>(GameObject::Find("Room"));
  // Returning here leaves _started false, so Update does nothing and the quote can be neither
  // solved nor dismissed.
  if (!room.Get()) {
    Log::Error("Quote on " + gameObject()->name() + ": no scene object named \"Room\" to hide; the quote stops here.");
    return;
  }
  room.Get()->SetActive(false);

  // Face the camera: forward from the camera towards the quote, up the world
  // up tilted into that plane. This is the solving view.
  Transform* self = transform();
  if (_camera) {
    Vector3 toCamera = _camera->transform()->position() - self->position();
    if (glm::length(toCamera) > 1e-6f) self->SetRotation(Rotation::LookRotation(toCamera, Vector3(0, 1, 0)));
    // LookRotation pointed forward at the camera; the half turn about the quote's own y axis
    // reverses that and keeps its up direction. At the solution both forward vectors then point
    // the same way, as IsAligned expects.
    self->SetRotation(self->rotation() * Rotation::AngleAxis(180, Vector3(0, 1, 0)));
    _camera->orthographic = true;
  }
  if (_cameraOrbit) {
    const float f = SizeFactor(_camera ? _camera->aspect() : 1.0f);
    _cameraOrbit->cameraSizeHorizontal *= f;
    _cameraOrbit->cameraSizeVertical *= f;
    // Has to follow the quote's own rotation, which was taken from the camera's original place.
    // Turning the camera first would make the random view the solution.
    _cameraOrbit->SetRandomRotation();
  }

  _characterRenderers = gameObject()->GetComponentsInChildren<Renderer>(true);

  _skybox = RenderSettings::skybox();
  // The colours are saved before new ones are written below; OnDisable and the dismissal both
  // return the sky to them.
  if (_skybox) {
    _skyboxOriginalBottomColor = _skybox->GetColor("_Color1");
    _skyboxOriginalTopColor = _skybox->GetColor("_Color2");
  }

  std::shared_ptr<Material> m = LetterMaterial();
  if (m) {
    m->SetFloat("_GradientYStartPos", self->position().y - 2);
    const Color base = Random::SharedValue() > 0.5f ? _skyboxOriginalTopColor : _skyboxOriginalBottomColor;
    float h, s, v;
    Color::RGBToHSV(base, h, s, v);
    s = std::clamp(s, 0.4f, 0.6f);
    v = std::clamp(v, 0.8f, 1.0f);
    // Adding 0.9 to 1.1 turns and wrapping shifts the hue by at most a tenth either way: 0.3 + 0.9
    // = 1.2 becomes 0.2.
    h += Random::SharedRange(0.9f, 1.1f);
    while (h > 1) h -= 1;
    Color top = Color::HSVToRGB(h, s, v), bottom = Color::HSVToRGB(std::fmod(h + 0.1f, 1.0f), s, v);
    top.a = bottom.a = 1;
    Color skyBottom, skyTop;
    MakeLegible(top, bottom, skyBottom, skyTop);
    m->SetColor("_TopColor", top);
    m->SetColor("_BottomColor", bottom);
    if (_skybox) {
      _skybox->SetColor("_Color1", skyBottom);
      _skybox->SetColor("_Color2", skyTop);
    }
  }
  // Set once the camera, the renderers and the colours are ready, as Update tests alignment as
  // soon as it sees this.
  _started = true;
  AppearAnimation();
}

void Quote::Update() {
  if (!_started) return;
  if (!_isQuoteSolved && _cameraOrbit) {
    Transform* c = _cameraOrbit->transform();
    Transform* q = transform();
    if (IsAligned(c->forward(), c->up(), q->forward(), q->up(), _SnapDistance)) {
      // Input is cut off first, then the view snaps onto the exact solution, so the remaining
      // error within the snap distance disappears. SetRotation gets the y angle before the x
      // angle.
      _cameraOrbit->interactable = false;
      const Vector3 e = Rotation::EulerAngles(Rotation::LookRotation(q->forward(), q->up()));
      _cameraOrbit->SetRotation(e.y, e.x);
      // The material is handed over before HandleQuoteSolved starts, since that coroutine goes on
      // to recolour the letters one by one.
      GameEvents::Invoke(GameEvents::OnQuoteSolveRegistered, LetterMaterial());
      _isQuoteSolved = true;
      StartCoroutine(HandleQuoteSolved());
    }
  }
  const bool overUI = Utils::IsPointerOverUIObject();
  bool released = Input::GetMouseButtonUp(0);
  for (int i = 0; i < Input::touchCount() && !released; ++i) released = Input::GetTouch(i).phase == TouchPhase::Ended;
  // The release that ends the solving drag must not dismiss the quote as well, so releases count
  // only after the timeout flag is set. One over a UI element is ignored.
  if (_isQuoteSolved && _isQuoteRemovalTimeoutReached && released && !overUI && !_isQuoteReadAndDismissed) {
    _isQuoteReadAndDismissed = true;
    GameEvents::Invoke(GameEvents::OnQuoteReadAndDismissed);
    StartCoroutine(HandleQuoteDismissed());
  }
}

void Quote::OnDisable() {
  // _skybox is empty when Start stopped early or the scene has no skybox; there is nothing to put
  // back then.
  if (!_skybox) return;
  // The dismissal's slow return of the sky would go on writing half-way
  // colours over the ones put back here.
  for (Tween& t : _skyTweens) t.Kill();
  _skyTweens.clear();
  _skybox->SetColor("_Color1", _skyboxOriginalBottomColor);
  _skybox->SetColor("_Color2", _skyboxOriginalTopColor);
}

std::vector<size_t> Quote::ShuffledLetters() const {
  // A local generator keeps the shuffle from drawing on the shared one.
  Random rng;
  std::vector<std::pair<uint32_t, size_t>> keyed;
  for (size_t i = 0; i < _characterRenderers.size(); ++i) keyed.emplace_back(rng.NextUInt(), i);
  // Sorting by random keys gives each index exactly once; should two keys be equal, their letters
  // keep their original order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<size_t> order;
  order.reserve(keyed.size());
  for (const auto& [key, index] : keyed) order.push_back(index);
  return order;
}

// Expects a renderer that is switched off: `count` toggles follow at random gaps, and a last
// callback leaves it on. After 5 toggles it is already on, so no second sound event is raised;
// after 6 it is off, and the last callback turns it on and raises the event. Handles are held
// because the renderer may be destroyed before a callback runs.
void Quote::Flicker(Sequence& s, Renderer* r, int count, float delay) {
  Handle<Renderer> h(r);
  s.InsertCallback(delay, [] { GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared); });
  for (int i = 0; i < count; ++i) {
    s.InsertCallback(delay, [h] {
      if (Renderer* x = h.Get()) x->set_enabled(!x->enabled());
    });
    delay += Random::SharedRange(0.05f, 0.15f);
  }
  s.InsertCallback(delay, [h] {
    Renderer* x = h.Get();
    if (!x) return;
    if (!x->enabled()) GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
    x->set_enabled(true);
  });
}

void Quote::AppearAnimation() {
  const std::vector<size_t> order = ShuffledLetters();
  Tweens::DelayedCall(0.25f, [] { GameEvents::Invoke(GameEvents::OnQuoteAppearStarted); }).SetLink(this);
  Sequence s = Tweens::Sequence();
  for (size_t k = 0; k < order.size(); ++k) {
    Renderer* r = _characterRenderers[order[k]];
    r->set_enabled(false);
    // The small exponent spreads the starts unevenly: the first letter has 0 s, the second 1 s,
    // the eleventh about 1.41 s, so after the first one the rest follow ever more closely.
    const float a = std::pow(static_cast<float>(k), 0.15f);
    const float e = Random::SharedRange(0.0f, 0.1f);
    const int c = Random::SharedRange(5, 10);
    Flicker(s, r, c, a + 0.25f + e);
  }
  s.Play();
  if (auto* bloom = Runtime::Current()->scenes().FindObjectOfType<PostProcessingController>())
    bloom->TweenBloom(_bloomIntensity, _bloomThreshold, 0.5f);
}

Task Quote::HandleQuoteSolved() {
  Log::Info("Quote solved");
  // Copied to a local so that the callback needs no pointer to this quote.
  const float tweenOutDelay = _TweenOutDelay;
  Tweens::DelayedCall(0.3f, [tweenOutDelay] {
    GameEvents::Invoke(GameEvents::OnQuoteSolveSnappingFinished, tweenOutDelay);
  }).SetLink(this);
  int j = 0;
  Color qc = kWhite;
  if (std::shared_ptr<Material> shared = LetterMaterial()) {
    const Color top = shared->GetColor("_TopColor"), bottom = shared->GetColor("_BottomColor");
    // The darker letter colour is read here, before the fade to white, and serves later as the far
    // end of the pulse.
    qc = Grey(top) < Grey(bottom) ? top : bottom;
  }
  for (Renderer* r : _characterRenderers) {
    // Each letter is tweened through its own material, so the fade can run along the text with
    // 0.05 s between letters.
    std::shared_ptr<Material> own = r->material();
    if (own) {
      const float delay = 0.3f + 0.05f * static_cast<float>(j);
      MaterialTweens::Color(own, "_TopColor", kWhite, 4.5f).SetDelay(delay).SetLink(r);
      MaterialTweens::Color(own, "_BottomColor", kWhite, 4.5f).SetDelay(delay).SetLink(r);
    }
    ++j;
  }
  if (_cameraOrbit) _cameraOrbit->lockOrthoSize = true;
  if (Camera* cam = _camera) {
    Handle<Camera> hc(cam);
    auto size = [hc] { return hc.Get() ? hc.Get()->orthographicSize : 0.0f; };
    auto setSize = [hc](float v) {
      if (Camera* c = hc.Get()) c->orthographicSize = v;
    };
    Sequence zoom = Tweens::Sequence();
    // Both steps are relative, so the view narrows by 0.3 in total: a size of 5 reaches 4.85 after
    // 2 s and 4.7 after 10 s.
    zoom.Append(Tweens::To(size, setSize, -0.15f, 2.0f).SetRelative().SetEase(Ease::InOutQuad).SetLink(hc));
    zoom.Append(Tweens::To(size, setSize, -0.15f, 8.0f).SetRelative().SetEase(Ease::InOutQuad).SetLink(hc));
    zoom.SetLink(hc);
    zoom.Play();
  }
  co_await WaitForSeconds(_TweenOutDelay);
  if (!_isQuoteReadAndDismissed) {
    const float n = static_cast<float>(_characterRenderers.size());
    for (Renderer* r : _characterRenderers) {
      if (std::shared_ptr<Material> own = r->material()) {
        // The counter runs on from the first loop. With 20 letters it starts at 20, so the first
        // pulse begins after 1 + 1 = 2 s and the last after 1 + 1.95 = 2.95 s.
        const float delay = 0.05f * n + 0.05f * static_cast<float>(j);
        // Endless until dismissed: they go with the letter if the scene goes first.
        MaterialTweens::Color(own, "_TopColor", qc, 1.5f).SetDelay(delay).SetLoops(-1, LoopType::Yoyo).SetLink(r);
        MaterialTweens::Color(own, "_BottomColor", qc, 1.5f).SetDelay(delay).SetLoops(-1, LoopType::Yoyo).SetLink(r);
      }
      ++j;
    }
  }
  co_await WaitForSeconds(1.0f);
  // From here on Update accepts a release as the dismissal, one second after the wait for
  // _TweenOutDelay.
  _isQuoteRemovalTimeoutReached = true;
}

Task Quote::TweenOut() {
  const std::vector<size_t> order = ShuffledLetters();
  float m = 0;
  int k = 0;
  for (size_t index : order) {
    Handle<Renderer> h(_characterRenderers[index]);
    k += 1;
    // Counting from 1 gives the first letter at least 1.01 s, and the root packs later ones
    // together: letter 32 goes at 2 s plus the random part.
    const float t = std::pow(static_cast<float>(k), 0.2f) + Random::SharedRange(0.01f, 0.1f);
    // The random part can make an earlier letter the last to go, so the longest delay is tracked
    // and awaited, not that of the final index. Without letters the wait is 0.
    m = std::max(m, t);
    Tweens::DelayedCall(t, [h] {
      Renderer* r = h.Get();
      if (!r) return;
      if (r->enabled()) GameEvents::Invoke(GameEvents::OnQuoteLetterDisappeared);
      r->set_enabled(false);
    }).SetLink(h);
  }
  co_await WaitForSeconds(m);
}

Task Quote::HandleQuoteDismissed() {
  for (Renderer* r : _characterRenderers) {
    std::shared_ptr<Material> own = r->material();
    if (!own) continue;
    // The endless pulse has to stop first, or it would keep writing the same two colours against
    // the fade to white.
    Tweens::Kill(own.get());
    MaterialTweens::Color(own, "_TopColor", kWhite, 1.5f);
    MaterialTweens::Color(own, "_BottomColor", kWhite, 1.5f);
  }
  if (auto* bloom = Runtime::Current()->scenes().FindObjectOfType<PostProcessingController>())
    bloom->TweenBloomToOriginal();
  if (_skybox) {
    // Kept in _skyTweens so that OnDisable can stop them if the quote is switched off before their
    // 6.3 s are over.
    _skyTweens.push_back(MaterialTweens::Color(_skybox, "_Color1", _skyboxOriginalBottomColor, 6.0f).SetDelay(0.3f));
    _skyTweens.push_back(MaterialTweens::Color(_skybox, "_Color2", _skyboxOriginalTopColor, 6.0f).SetDelay(0.3f));
  }
  co_await TweenOut();

  GameEvents::Invoke(GameEvents::OnLevelAssembleAnimationStarted);
  if (Camera* cam = _camera) {
    // The end value is read before the tween starts, so the camera returns to its own setting:
    // with a field of view of 60 it widens from 50 to 60 in 2 s.
    cam->orthographic = false;
    Handle<Camera> hc(cam);
    const float fov = cam->fieldOfView;
    Tweens::To([hc] { return hc.Get() ? hc.Get()->fieldOfView : 0.0f; },
               [hc](float v) {
                 if (Camera* c = hc.Get()) c->fieldOfView = v;
               },
               fov, 2.0f)
        .From(fov - 10)
        .SetEase(Ease::OutSine)
        .SetLink(hc);
  }
  // The orbit rests while the room comes together and is switched on again below, where
  // `interactable`, off since the solve, also returns.
  if (_cameraOrbit) _cameraOrbit->set_enabled(false);
  if (GameObject* r = room.Get()) {
    r->SetActive(true);
    Sequence s = Tweens::Sequence();
    for (MeshRenderer* mr : r->GetComponentsInChildren<MeshRenderer>()) {
      // Flicker needs its renderer off at the start; the piece then shows up with its first
      // toggle, after the same delay `d` that its movement waits.
      mr->set_enabled(false);
      Transform* t = mr->transform();
      auto* filter = mr->gameObject()->GetComponent<MeshFilter>();
      std::string name = filter && filter->sharedMesh() ? filter->sharedMesh()->name() : std::string();
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      float d;
      if (Utils::IsPlane(filter)) {
        d = Random::SharedRange(0.5f, 0.7f);
        // The mesh name decides from which side a plane slides in: along its up direction if the
        // name contains "default", against it otherwise.
        const float g = name.find("default") != std::string::npos ? 1.0f : -1.0f;
        const Vector3 at = t->localPosition();
        Tweens::LocalMove(t, at, 1.5f).From(at + t->up() * 2.0f * g).SetDelay(d).SetEase(Ease::OutCubic);
      } else {
        d = Random::SharedRange(0.0f, 0.3f);
        const Quaternion at = t->localRotation();
        // Pieces that are not planes keep their place and swing in from 10 degrees off about x,
        // overshooting a little through the elastic ease.
        const Vector3 e = t->localEulerAngles();
        Tweens::LocalRotate(t, at, 2.0f)
            .From(Rotation::Euler(e.x - 10, e.y, e.z))
            .SetDelay(d)
            .SetEase(Ease::OutElastic);
      }
      Flicker(s, mr, Random::SharedRange(3, 6), d);
    }
    s.Play();
  }
  co_await WaitForSeconds(1.0f);

  GameEvents::Invoke(GameEvents::OnQuoteTweenOutFinished());
  if (_cameraOrbit) {
    _cameraOrbit->set_enabled(true);
    _cameraOrbit->interactable = true;
  }
  // Comes last, as switching the object off ends the quote's part in the level, and OnDisable then
  // sets the sky to its original colours.
  gameObject()->SetActive(false);
}

void Quote::SetCharacterRenderersEnabled() {
  // Searches the children afresh instead of using _characterRenderers, which stays empty until
  // Start has run, so the operation also works on a quote that has not started.
  for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true)) r->set_enabled(true);
}

void Quote::AlignWithCamera() {
  auto* generator = gameObject()->GetComponent<MeshTextGenerator>();
  Camera* cam = Camera::main();
  if (!generator || !cam) {
    Log::Error("Quote.AlignWithCamera on " + gameObject()->name() +
               ": needs a MeshTextGenerator here and a main camera.");
    return;
  }
  const float sy = generator->meshFont ? generator->meshFont->spacing.y : 0.5f;
  const float s = generator->transform()->localScale().y;
  const Bounds b = generator->_Bounds;
  Transform* self = transform();
  Transform* parent = self->parent();
  // Parenting to the camera lets the offsets below be given in view space: 10 units ahead, then
  // left and up. The old parent comes back at the end with the world placement kept.
  self->SetParent(cam->transform(), true);
  self->SetLocalPosition(Vector3(0, 0, 10));
  self->SetLocalRotation(Quaternion(1, 0, 0, 0));
  self->SetLocalPosition(self->localPosition() - Vector3(1, 0, 0) * (b.size().x * 0.5f));
  // Uses the generator's centring rule: bounds of 6 by 2, line height 0.5 and scale 1 put the
  // quote at (-3, 0.75, 10) before the camera.
  self->SetLocalPosition(self->localPosition() + Vector3(0, 1, 0) * (b.size().y * 0.5f) -
                         Vector3(0, 1, 0) * (sy * s * 0.5f));
  self->SetParent(parent, true);
}
