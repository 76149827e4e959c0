#include "game/ui/CreditsTweener.h"

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UITweens.h"
#include "game/ui/InGameMenuController.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(CreditsTweener)

void CreditsTweener::VisitFields(FieldVisitor& v) {
  v.Field("screens", screens);
  v.Field("delay", delay);
  v.Field("tweenDuration", tweenDuration);
  v.Field("durationPerItem", durationPerItem);
}

float CreditsTweener::TotalSeconds() const {
  return 2 * delay + (2 * tweenDuration + durationPerItem) * static_cast<float>(screens.size());
}

void CreditsTweener::Start() {
  const float slot = 2 * tweenDuration + durationPerItem;
  for (size_t i = 1; i < screens.size(); ++i)
    if (Transform* s = screens[i].Get()) s->gameObject()->SetActive(false);
  for (size_t i = 0; i < screens.size(); ++i) {
    Transform* screen = screens[i].Get();
    if (!screen) continue;
    // A hidden screen's graphics are gathered too; the screen shows itself
    // when its first graphic starts to fade in.
    Handle<GameObject> screenObject(screen->gameObject());
    for (Graphic* g : screen->gameObject()->GetComponentsInChildren<Graphic>(true)) {
      const float alpha = g->alpha();
      g->SetAlpha(0);
      Handle<Graphic> h(g);
      const float hold = durationPerItem, fade = tweenDuration;
      UITweens::Fade(g, alpha, tweenDuration)
          .SetDelay(delay + slot * static_cast<float>(i))
          .OnStart([h, screenObject] {
            if (GameObject* s = screenObject.Get()) s->SetActive(true);
            if (Graphic* gr = h.Get()) gr->gameObject()->SetActive(true);
          })
          .OnComplete([h, hold, fade] {
            Graphic* gr = h.Get();
            if (!gr) return;
            UITweens::Fade(gr, 0, fade).SetDelay(hold).OnComplete([h] {
              if (Graphic* g2 = h.Get()) g2->gameObject()->SetActive(false);
            });
          });
    }
  }
  // Only from the outro: a player who left it early must not be sent back
  // to the menu from wherever they went next.
  Tweens::DelayedCall(TotalSeconds(), [] {
    if (auto* menu = Runtime::Current()->scenes().FindObjectOfType<InGameMenuController>()) menu->ExitLevel();
  }).SetLink(this);
}
