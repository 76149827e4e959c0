/*
 * Plays a one-time reward effect built from tweens: a light over the parent's whole rect and a
 * ring of dots, both timed as shares of one duration. Start either schedules the effect after a
 * delay or subscribes it to the level-complete event, and OnDisable takes that subscription back.
 * The dots get their colours from the scene's materials at the moment the effect runs. Tween
 * callbacks hold handles and test them, because the objects can be gone before a fade ends.
 */
#include "game/ui/LevelCelebration.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ease.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITweens.h"
#include "game/core/GameEvents.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelCelebration)

void LevelCelebration::VisitFields(FieldVisitor& v) {
  v.Field("dots", dots);
  v.Field("radius", radius);
  v.Field("dotSize", dotSize);
  v.Field("seconds", seconds);
  v.Field("glowAlpha", glowAlpha);
  v.Field("playOnStart", playOnStart);
  v.Field("startDelay", startDelay);
  v.Field("sound", sound);
}

std::vector<Color> LevelCelebration::RoomColours(int count) {
  std::vector<std::pair<float, Color>> found;  // (vividness, colour)
  for (MeshRenderer* r : Runtime::Current()->scenes().FindObjectsOfType<MeshRenderer>()) {
    const std::shared_ptr<Material>& m = r->sharedMaterial();
    if (!m || m->shaderName() != "Quindle/Flat" || !m->HasProperty("_Color")) continue;
    Color c = m->GetColor("_Color");
    c.a = 1;
    // The limit applies to the squared RGB distance: colours 0.01 apart in each channel give
    // 0.0003 and count as one, while 0.02 apart gives 0.0012 and both are kept.
    const bool known = std::any_of(found.begin(), found.end(), [&](const auto& f) {
      const Color& o = f.second;
      return (o.r - c.r) * (o.r - c.r) + (o.g - c.g) * (o.g - c.g) + (o.b - c.b) * (o.b - c.b) < 0.001f;
    });
    if (known) continue;
    float h, s, v;
    Color::RGBToHSV(c, h, s, v);
    found.push_back({s * v, c});
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Color> out;
  for (const auto& f : found)
    if (static_cast<int>(out.size()) < count) out.push_back(f.second);
  if (out.empty())
    out = {Color(0.93f, 0.45f, 0.38f, 1), Color(0.97f, 0.77f, 0.27f, 1), Color(0.45f, 0.72f, 0.35f, 1),
           Color(0.16f, 0.6f, 0.62f, 1), Color(0.58f, 0.38f, 0.66f, 1)};
  return out;
}

void LevelCelebration::Start() {
  if (playOnStart) {
    Handle<LevelCelebration> self(this);
    Tweens::DelayedCall(startDelay, [self] {
      if (LevelCelebration* c = self.Get()) c->Celebrate();
    }).SetLink(self);
    return;
  }
  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &LevelCelebration::Celebrate);
  _subscribed = true;
}

void LevelCelebration::OnDisable() {
  if (!_subscribed) return;
  _subscribed = false;
  GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &LevelCelebration::Celebrate);
}

void LevelCelebration::Celebrate() {
  // Set before any work and not cleared here, so a second call adds no second ring.
  if (_celebrated) return;
  _celebrated = true;
  if (sound)
    if (AudioSource* source = gameObject()->GetComponentInParent<AudioSource>()) source->PlayOneShot(sound);

  // The light: the whole screen, brightening and fading back.
  GameObject* glow = GameObject::Create("Glow");
  glow->transform()->SetParent(transform(), false);
  auto* glowRect = glow->AddComponent<RectTransform>();
  glowRect->anchorMin = Vector2(0, 0);
  glowRect->anchorMax = Vector2(1, 1);
  glowRect->sizeDelta = Vector2(0);
  Image* light = glow->AddComponent<Image>();
  // The image stays over the whole rect at alpha 0 after its fade, so it must not catch presses
  // meant for the buttons.
  light->raycastTarget = false;
  light->SetColor(Color(1, 0.98f, 0.92f, 0));
  // With 1.6 seconds the light rises for 0.4 and falls for 1.2.
  const float rise = seconds * 0.25f;
  Handle<Image> heldLight(light);
  const float fall = seconds - rise;
  UITweens::Fade(light, glowAlpha, rise).SetEase(Ease::OutSine).OnComplete([heldLight, fall] {
    if (Image* l = heldLight.Get()) UITweens::Fade(l, 0, fall).SetEase(Ease::InOutSine);
  });

  // The ring: dots from the middle outwards, each fading as it goes.
  const std::vector<Color> colours = RoomColours(5);
  for (int i = 0; i < dots; ++i) {
    GameObject* dot = GameObject::Create("Dot");
    dot->transform()->SetParent(transform(), false);
    auto* rect = dot->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = Vector2(0.5f, 0.5f);
    rect->sizeDelta = Vector2(dotSize);
    rect->anchoredPosition = Vector2(0);
    Image* image = dot->AddComponent<Image>();
    image->raycastTarget = false;
    image->cornerRadius = dotSize / 2;
    // Colours repeat around the ring: with five of them, dot 5 takes the first again.
    Color c = colours[static_cast<size_t>(i) % colours.size()];
    c.a = 0;
    image->SetColor(c);
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(std::max(dots, 1));
    const Vector2 to = Vector2(std::cos(angle), std::sin(angle)) * radius;
    Handle<RectTransform> held(rect);
    Tweens::To([held] { return held.Get() ? held.Get()->anchoredPosition : Vector2(0); },
               [held](const Vector2& p) {
                 if (RectTransform* r = held.Get()) r->anchoredPosition = p;
               },
               to, seconds)
        .SetEase(Ease::OutCubic)
        .SetLink(held);
    Handle<Image> heldImage(image);
    // At 1.6 seconds a dot appears in 0.32 and fades over 1.28, so it vanishes just as its outward
    // move ends.
    const float appear = seconds * 0.2f;
    const float go = seconds - appear;
    UITweens::Fade(image, 1, appear).OnComplete([heldImage, go] {
      if (Image* im = heldImage.Get()) UITweens::Fade(im, 0, go).SetEase(Ease::InQuad);
    });
  }
}
