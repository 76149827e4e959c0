#include "game/effects/ColourAssist.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UITweens.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/MenuLevelItem.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(ColourAssist)

void ColourAssist::VisitFields(FieldVisitor& v) {
  v.Field("_Offer", _Offer);
  v.Field("_DisabledModeGraphic", _DisabledModeGraphic);
}

void ColourAssist::VisitOperations(OperationVisitor& v) {
  v.Operation("Toggle", &ColourAssist::Toggle);
  v.Operation("Accept", &ColourAssist::Accept);
  v.Operation("Decline", &ColourAssist::Decline);
}

bool ColourAssist::IsEnabled() {
  return Preferences::Current().GetInt(PlayerPrefsConstants::COLOUR_ASSIST_KEY, 0) == 1;
}

void ColourAssist::SetEnabled(bool on) {
  Preferences& prefs = Preferences::Current();
  prefs.SetInt(PlayerPrefsConstants::COLOUR_ASSIST_KEY, on ? 1 : 0);
  prefs.Save();
}

namespace {
// The colour of an object's first renderer as the scene set it.
bool ColourOf(GameObject* go, Color& out) {
  if (!go) return false;
  auto* r = go->GetComponent<MeshRenderer>();
  std::shared_ptr<Material> m = r ? r->sharedMaterial() : nullptr;
  if (!m || !m->HasProperty("_Color")) return false;
  out = Utils::GetColor(*m);
  return true;
}
}  // namespace

std::vector<Color> ColourAssist::GameplayColours() {
  // Read from the scene's materials, not from the targets' set-up, so that
  // the table is whole on the first frame, in a room hidden behind a quote too.
  return GameplayColoursOf(Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>(true));
}

std::vector<Color> ColourAssist::GameplayColoursOf(const std::vector<RemovalTarget*>& targets) {
  std::vector<Color> colours;
  auto add = [&](const Color& c) {
    for (const Color& k : colours)
      if (Utils::ColorsEqual(k, c, 0.001f)) return;
    colours.push_back(c);
  };
  for (RemovalTarget* t : targets) {
    Color c;
    if (ColourOf(t->gameObject(), c)) add(c);
    if (ColourOf(t->nextColorReference.Get(), c)) add(c);
  }
  auto hue = [](const Color& c) {
    float h, s, v;
    Color::RGBToHSV(c, h, s, v);
    return std::make_tuple(s < 0.12f ? 2.0f : h, v, s);  // greys after the hues
  };
  std::stable_sort(colours.begin(), colours.end(), [&](const Color& a, const Color& b) { return hue(a) < hue(b); });
  return colours;
}

void ColourAssist::ApplyTable(const std::vector<Color>& colours, bool on) {
  for (int i = 0; i < kPatterns; ++i) {
    Vector4 entry(0);
    if (static_cast<size_t>(i) < colours.size()) {
      const Color& c = colours[static_cast<size_t>(i)];
      entry = Vector4(c.r, c.g, c.b, static_cast<float>(i + 1));
    }
    RenderSettings::SetGlobalVector("u_ColourAssist" + std::to_string(i), entry);
  }
  RenderSettings::SetGlobalFloat("u_ColourAssist", on ? 1.0f : 0.0f);
}

MenuLevelItem* ColourAssist::ItemInFront() const {
  for (MenuLevelItem* item : Runtime::Current()->scenes().FindObjectsOfType<MenuLevelItem>(false))
    if (item->IsRotating()) return item;
  return nullptr;
}

void ColourAssist::Start() {
  _colours = GameplayColours();
  _followsMenuItems = _colours.empty() && !Runtime::Current()->scenes().FindObjectsOfType<MenuLevelItem>(true).empty();
  if (_colours.size() > static_cast<size_t>(kPatterns))
    Log::Warning("ColourAssist: " + std::to_string(_colours.size()) + " gameplay colours, patterns for the first " +
                 std::to_string(kPatterns) + " only");
  if (CanvasGroup* offer = _Offer.Get()) {
    Preferences& prefs = Preferences::Current();
    // Asked in play that came from another scene (the boot scene, on a first
    // start), not in a level opened on its own (tools, tests, screenshots).
    const bool ask = prefs.GetInt(PlayerPrefsConstants::COLOUR_ASSIST_OFFERED_KEY, 0) == 0 &&
                     Runtime::Current()->scenes().scenesEntered() > 1;
    offer->gameObject()->SetActive(ask);
    if (ask) {
      // Shown is asked: a player who lets it go by is not asked again.
      prefs.SetInt(PlayerPrefsConstants::COLOUR_ASSIST_OFFERED_KEY, 1);
      prefs.Save();
      offer->interactable = true;
      offer->SetAlpha(0);
      UITweens::Fade(offer, 1, kOfferFade);
      Handle<CanvasGroup> h(offer);
      UITweens::Fade(offer, 0, kOfferFade).SetDelay(kOfferFade + kOfferSeconds).OnComplete([h] {
        if (h) h->gameObject()->SetActive(false);
      });
    }
  }
  Update();
}

void ColourAssist::Update() {
  const bool on = IsEnabled();
  if (_followsMenuItems) {
    // The carousel starts its item in front on its first frame, and moves it.
    MenuLevelItem* front = ItemInFront();
    if (front && front != _item.Get()) {
      _item = Handle<MenuLevelItem>(front);
      _colours = front->gameplayColours;
      _applied = false;
    }
  }
  if (_applied && on == _shownOn) return;
  ApplyTable(_colours, on);
  _applied = true;
  _shownOn = on;
  if (Graphic* g = _DisabledModeGraphic.Get()) g->set_enabled(!on);
}

void ColourAssist::OnDestroy() {
  // The next scene has colours of its own: leave it no stale table.
  ApplyTable({}, false);
}

void ColourAssist::Toggle() {
  SetEnabled(!IsEnabled());
  Update();
}

void ColourAssist::CloseOffer() {
  Preferences& prefs = Preferences::Current();
  prefs.SetInt(PlayerPrefsConstants::COLOUR_ASSIST_OFFERED_KEY, 1);
  prefs.Save();
  if (CanvasGroup* offer = _Offer.Get()) {
    Tweens::Kill(offer);
    offer->gameObject()->SetActive(false);
  }
}

void ColourAssist::Accept() {
  SetEnabled(true);
  CloseOffer();
  Update();
}

void ColourAssist::Decline() {
  SetEnabled(false);
  CloseOffer();
  Update();
}
