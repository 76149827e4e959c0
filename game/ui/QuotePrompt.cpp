/*
 * Keeps the prompt transparent from Start, decides on the first update whether to fade it in, and
 * fades it out when a quote is solved. The solve also stores the seen key, which makes the setup
 * in later levels switch the object off.
 */
#include "game/ui/QuotePrompt.h"

#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UITweens.h"
#include "game/core/GameEvents.h"
#include "game/quote/Quote.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(QuotePrompt)

void QuotePrompt::VisitFields(FieldVisitor& v) {
  v.Field("delay", delay);
  v.Field("fadeSeconds", fadeSeconds);
}

void QuotePrompt::Start() {
  if (CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>()) group->SetAlpha(0);
}

// Set up on the first update: the quote's own start (which may skip it on a
// restart) has run by then.
void QuotePrompt::Update() {
  if (_setUp) return;
  _setUp = true;
  CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>();
  const Quote* quote = Runtime::Current()->scenes().FindObjectOfType<Quote>();
  // Any one of these conditions ends the prompt before it subscribes, so OnDisable then has
  // nothing to undo.
  if (!group || !quote || !quote->isActiveAndEnabled() || quote->isQuoteSolved() ||
      Preferences::Current().HasKey(kSeenKey)) {
    gameObject()->SetActive(false);
    return;
  }
  GameEvents::OnQuoteSolveRegistered.Subscribe(this, &QuotePrompt::HandleSolved);
  _subscribed = true;
  UITweens::Fade(group, 1, fadeSeconds).SetDelay(delay);
}

void QuotePrompt::OnDisable() {
  // Setup runs only once, so a prompt that is disabled and enabled again does not subscribe a
  // second time.
  if (!_subscribed) return;
  _subscribed = false;
  GameEvents::OnQuoteSolveRegistered.Unsubscribe(this, &QuotePrompt::HandleSolved);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): an event handler takes the event's own argument type
void QuotePrompt::HandleSolved(std::shared_ptr<Material>) {
  Preferences& prefs = Preferences::Current();
  prefs.SetInt(kSeenKey, 1);
  prefs.Save();
  if (CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>()) {
    // A solve can come during the delay or the fade-in; without the kill, that tween could bring
    // the text back.
    Tweens::Kill(group);
    UITweens::Fade(group, 0, fadeSeconds);
  }
}
