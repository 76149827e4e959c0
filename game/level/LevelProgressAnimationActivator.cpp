/*
 * Counts target removals and compares the total with two thresholds, showing the listener at the
 * first and fading it out at the second. The count advances through an event subscribed in Start
 * and dropped in OnDisable.
 */
#include "game/level/LevelProgressAnimationActivator.h"

#include "engine/core/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TimelinePlayer.h"
#include "engine/ui/UITweens.h"
#include "game/core/GameEvents.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelProgressAnimationActivator)

void LevelProgressAnimationActivator::VisitFields(FieldVisitor& v) {
  v.Field("_Listener", _Listener);
  v.Field("_RemovesToActivate", _RemovesToActivate);
  v.Field("_RemovesToDeactivate", _RemovesToDeactivate);
  v.Field("_numRemoves", _numRemoves);
}

void LevelProgressAnimationActivator::Start() {
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Subscribe(this,
                                                               &LevelProgressAnimationActivator::HandleTargetRemoved);
  // Thresholds are otherwise compared only when a target goes, so a listener due from the
  // beginning has to be shown here.
  if (_RemovesToActivate <= 0) ActivateListener();
}

void LevelProgressAnimationActivator::OnDisable() {
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Unsubscribe(this,
                                                                 &LevelProgressAnimationActivator::HandleTargetRemoved);
}

void LevelProgressAnimationActivator::HandleTargetRemoved() {
  _numRemoves += 1;
  GameObject* listener = _Listener.Get();
  if (!listener) return;
  // With thresholds 2 and 5, a hidden listener appears on the second removal and starts to fade on
  // the fifth. If one removal meets both, it is shown and begins fading in the same call.
  if (_numRemoves >= _RemovesToActivate && !listener->activeSelf()) ActivateListener();
  if (_numRemoves >= _RemovesToDeactivate && listener->activeSelf()) DeactivateListener();
}

void LevelProgressAnimationActivator::ActivateListener() {
  if (GameObject* listener = _Listener.Get()) listener->SetActive(true);
}

void LevelProgressAnimationActivator::DeactivateListener() {
  GameObject* listener = _Listener.Get();
  if (!listener) return;
  if (auto* timeline = listener->GetComponent<TimelinePlayer>()) timeline->Pause();
  // The fades end half a second later, when the listener may already be destroyed, so the callback
  // tests a handle.
  Handle<GameObject> h(listener);
  for (Image* image : listener->GetComponentsInChildren<Image>()) {
    UITweens::Fade(image, 0.0f, 0.5f).OnComplete([h] {
      if (h) h->SetActive(false);
    });
  }
}
