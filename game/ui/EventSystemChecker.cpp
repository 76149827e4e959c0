#include "game/ui/EventSystemChecker.h"

#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/EventSystem.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(EventSystemChecker)

void EventSystemChecker::Awake() {
  // The event system reads the engine's pointer and key input by default.
  if (Runtime::Current()->scenes().FindObjectOfType<EventSystem>(true)) return;
  GameObject::Create("EventSystem", gameObject()->scene())->AddComponent<EventSystem>();
}
