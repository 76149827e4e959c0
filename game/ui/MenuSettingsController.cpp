/*
 * Shows and hides the settings panels by fading their canvas groups, and passes button presses on
 * to the sound, haptics, stored preferences and tutorials. Activation brackets each fade: a
 * panel's object is switched on before it fades in and switched off only after it has faded out.
 * No copy of the sound or haptics state is kept here. The two "off" graphics are set from the live
 * state in Start and again after each toggle.
 */
#include "game/ui/MenuSettingsController.h"

#include <initializer_list>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UITweens.h"
#include "game/audio/HapticFeedbackController.h"
#include "game/audio/MusicController.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/TutorialController.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(MenuSettingsController)

namespace {

// The object is activated first, then made transparent, so each showing starts from alpha 0
// whatever the last fade left behind. A null panel is ignored, which lets callers pass an unset
// handle's result straight in.
void Show(CanvasGroup* panel) {
  if (!panel) return;
  panel->gameObject()->SetActive(true);
  panel->SetAlpha(0);
  UITweens::Fade(panel, 1, MenuSettingsController::kFadeSeconds);
}

// Fades `panel` out; when the fade completes, deactivates `then`'s objects.
void Hide(CanvasGroup* panel, std::initializer_list<CanvasGroup*> then) {
  if (!panel) return;
  // Handles, not raw pointers, go into the callback: it runs half a second later, and an object
  // destroyed meanwhile then reads as null and is skipped.
  std::vector<Handle<GameObject>> objects;
  for (CanvasGroup* g : then)
    if (g) objects.emplace_back(g->gameObject());
  UITweens::Fade(panel, 0, MenuSettingsController::kFadeSeconds).OnComplete([objects] {
    for (const Handle<GameObject>& go : objects)
      if (GameObject* g = go.Get()) g->SetActive(false);
  });
}

void SetDrawn(Graphic* g, bool drawn) {
  if (g) g->set_enabled(drawn);
}

// With no audio system the volume counts as 1, so the sound reads as on and its "off" graphic
// stays hidden.
float Volume() {
  AudioSystem* audio = AudioSystem::Current();
  return audio ? audio->GetMasterVolume() : 1.0f;
}

// Searched for on each call and null when the scene has none, so callers must check the result.
HapticFeedbackController* Haptics() {
  return Runtime::Current()->scenes().FindObjectOfType<HapticFeedbackController>();
}

}  // namespace

void MenuSettingsController::VisitFields(FieldVisitor& v) {
  v.Field("_CanvasGroup", _CanvasGroup);
  v.Field("_ResetOptionsPanel", _ResetOptionsPanel);
  v.Field("_CreditsPanel", _CreditsPanel);
  v.Field("_DonatePanel", _DonatePanel);
  v.Field("_FirstTutorialScene", _FirstTutorialScene);
  v.Field("_AudioDisabledModeGraphic", _AudioDisabledModeGraphic);
  v.Field("_HapticDisabledModeGraphic", _HapticDisabledModeGraphic);
}

// Buttons reach the methods through these strings, so renaming a method must leave its string as
// it is.
void MenuSettingsController::VisitOperations(OperationVisitor& v) {
  using M = MenuSettingsController;
  v.Operation("ToggleMenu", &M::ToggleMenu);
  v.Operation("ShowMenu", &M::ShowMenu);
  v.Operation("HideMenu", &M::HideMenu);
  v.Operation("ShowResetOptionsPanel", &M::ShowResetOptionsPanel);
  v.Operation("HideResetOptionsPanel", &M::HideResetOptionsPanel);
  v.MenuOperation("ResetProgress", &M::ResetProgress);
  v.Operation("ShowTutorials", &M::ShowTutorials);
  v.Operation("ShowCredits", &M::ShowCredits);
  v.Operation("ShowDonate", &M::ShowDonate);
  v.Operation("HideCredits", &M::HideCredits);
  v.MenuOperation("ToggleSound", &M::ToggleSound);
  v.MenuOperation("ToggleHaptic", &M::ToggleHaptic);
  v.MenuOperation("Donate1", &M::Donate1);
  v.MenuOperation("Donate2", &M::Donate2);
  v.MenuOperation("Donate3", &M::Donate3);
  v.MenuOperation("Donate4", &M::Donate4);
}

void MenuSettingsController::Start() {
  SetDrawn(_AudioDisabledModeGraphic.Get(), Volume() <= 0);
  // A scene without the haptics controller has no haptics to offer: the
  // "off" look is the honest one.
  HapticFeedbackController* haptics = Haptics();
  SetDrawn(_HapticDisabledModeGraphic.Get(), !haptics || !haptics->isHapticEnabled);
}

void MenuSettingsController::ShowMenu() {
  // These two go off at once, without a fade, so that the menu opens without them. The donation
  // panel is not in the list because HideMenu already switches it off.
  for (CanvasGroup* g : {_ResetOptionsPanel.Get(), _CreditsPanel.Get()})
    if (g) g->gameObject()->SetActive(false);
  Show(_CanvasGroup.Get());
}

void MenuSettingsController::HideMenu() {
  // Only the menu's own group is faded; the credits and donation objects are switched off with it
  // when that fade ends. The reset panel is left to ShowMenu, or to its own hide call.
  Hide(_CanvasGroup.Get(), {_CanvasGroup.Get(), _CreditsPanel.Get(), _DonatePanel.Get()});
}

void MenuSettingsController::ToggleMenu() {
  CanvasGroup* menu = _CanvasGroup.Get();
  // The object stays active until the fade-out completes, so a toggle during that half second
  // hides again instead of reopening.
  if (menu && menu->gameObject()->activeSelf()) HideMenu();
  else ShowMenu();
}

void MenuSettingsController::ShowResetOptionsPanel() { Show(_ResetOptionsPanel.Get()); }
void MenuSettingsController::HideResetOptionsPanel() { Hide(_ResetOptionsPanel.Get(), {_ResetOptionsPanel.Get()}); }
void MenuSettingsController::ShowCredits() { Show(_CreditsPanel.Get()); }
void MenuSettingsController::HideCredits() { Hide(_CreditsPanel.Get(), {_CreditsPanel.Get()}); }
void MenuSettingsController::ShowDonate() { Show(_DonatePanel.Get()); }

void MenuSettingsController::ResetProgress() {
  Preferences& prefs = Preferences::Current();
  // This removes every key, not just level progress. The tutorial completion records and the quote
  // prompt's seen mark go too, so the next boot starts with the first tutorial again and the
  // prompt can return.
  prefs.DeleteAll();
  // Written at once: a reset the player confirmed must not come back after a
  // crash or a killed app.
  prefs.Save();
  Log::Info("Progress reset: every stored value deleted.");
  // The scene stays, but what the level select shows must be true at once.
  if (auto* select = Runtime::Current()->scenes().FindObjectOfType<LevelSelectController>()) select->RefreshFromStore();
  // Both fades start together; neither waits for the other.
  HideResetOptionsPanel();
  HideMenu();
}

void MenuSettingsController::ShowTutorials() {
  HideMenu();
  GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
  Utils::ScreenFadeOut();
  // The mode is static, so it outlives this scene and is still set when the loaded tutorial
  // finishes. In this mode each tutorial leads to the next one, and the last leads to the menu.
  TutorialController::_Mode = TutorialController::TutorialSceneMode::OpenNextTutorialOnComplete;
  Runtime::Current()->scenes().LoadScene(_FirstTutorialScene.SceneName());
}

void MenuSettingsController::ToggleSound() {
  // The volume is read once, before the change, and both the new volume and the graphic follow
  // from that old value. At 0.4 a press sets 0 and draws the "off" graphic; the next press reads
  // 0, sets 1 and hides it. The earlier 0.4 is not restored.
  const float v = Volume();
  if (AudioSystem* audio = AudioSystem::Current()) audio->SetMasterVolume(v > 0 ? 0.0f : 1.0f);
  SetDrawn(_AudioDisabledModeGraphic.Get(), v > 0);
  // Comes last, when the master volume already has its new value.
  if (auto* music = Runtime::Current()->scenes().FindObjectOfType<MusicController>()) music->SavePersistentAudioState();
}

void MenuSettingsController::ToggleHaptic() {
  HapticFeedbackController* haptics = Haptics();
  if (!haptics) {
    Log::Warning("MenuSettingsController: no HapticFeedbackController in the scene; haptics stay as they are.");
    return;
  }
  haptics->ToggleHaptic();
  // Read after the toggle, so the flag is the new state, unlike ToggleSound, which works from the
  // old one.
  SetDrawn(_HapticDisabledModeGraphic.Get(), !haptics->isHapticEnabled);
}

void MenuSettingsController::Donate1() { Log::Info("Donation 1 button pressed"); }
void MenuSettingsController::Donate2() { Log::Info("Donation 2 button pressed"); }
void MenuSettingsController::Donate3() { Log::Info("Donation 3 button pressed"); }
void MenuSettingsController::Donate4() { Log::Info("Donation 4 button pressed"); }
