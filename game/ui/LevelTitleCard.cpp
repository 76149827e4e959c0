/*
 * Fades a card with the level's number and title in and out once per component. Start hides the
 * card, the first Update looks up the title and either switches the object off, shows the card or
 * subscribes to the end of the quote, and OnDisable drops that subscription.
 */
#include "game/ui/LevelTitleCard.h"

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/core/GameEvents.h"
#include "game/level/GameController.h"
#include "game/quote/Quote.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelTitleCard)

void LevelTitleCard::VisitFields(FieldVisitor& v) {
  v.Field("numberLabel", numberLabel);
  v.Field("titleLabel", titleLabel);
  v.Field("delay", delay);
  v.Field("fadeSeconds", fadeSeconds);
  v.Field("holdSeconds", holdSeconds);
}

void LevelTitleCard::Start() {
  if (CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>()) group->SetAlpha(0);
}

// On the first frame's update, not at Start: a run started at a level gets its
// game controller (and the level list) in the same frame, and its Start may
// come after this one's.
void LevelTitleCard::Update() {
  if (_setUp) return;
  // Set before the early returns, so the lookup and the subscription happen at most once.
  _setUp = true;
  CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>();
  int number = 0;
  const std::string title = GameController::TitleOf(Runtime::Current()->scenes().activeSceneName(), &number);
  if (title.empty() || !group) {
    gameObject()->SetActive(false);
    return;
  }
  if (Text* n = numberLabel.Get()) n->text = "Level " + std::to_string(number);
  if (Text* t = titleLabel.Get()) t->text = title;
  const Quote* quote = Runtime::Current()->scenes().FindObjectOfType<Quote>();
  if (quote && quote->isActiveAndEnabled()) {
    _waitingForQuote = true;
    GameEvents::OnQuoteTweenOutFinished().Subscribe(this, &LevelTitleCard::Show);
    return;
  }
  Show();
}

void LevelTitleCard::OnDisable() {
  // The flag mirrors the subscription, so only a card that subscribed unsubscribes, and the event
  // cannot call Show on a disabled one.
  if (!_waitingForQuote) return;
  _waitingForQuote = false;
  GameEvents::OnQuoteTweenOutFinished().Unsubscribe(this, &LevelTitleCard::Show);
}

void LevelTitleCard::Show() {
  CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>();
  if (!group) return;
  Handle<CanvasGroup> held(group);
  // The second fade starts later from a callback without access to this object, so it gets copies
  // and a handle. With the defaults the card is gone after 0.8 + 0.6 + 2.2 + 0.6 = 4.2 seconds.
  const float fade = fadeSeconds, hold = holdSeconds;
  UITweens::Fade(group, 1, fade).SetDelay(delay).OnComplete([held, fade, hold] {
    if (CanvasGroup* g = held.Get()) UITweens::Fade(g, 0, fade).SetDelay(hold);
  });
}
