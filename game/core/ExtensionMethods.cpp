/*
 * Takes an object out of the persistent scene by reparenting it; null input or failed creation
 * changes nothing.
 */
#include "game/core/ExtensionMethods.h"

#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

void ExtensionMethods::RemoveFromDontDestroyOnLoad(engine::GameObject* go) {
  if (!go) return;
  engine::GameObject* holder = engine::GameObject::Create("");
  if (!holder) return;
  go->transform()->SetParent(holder->transform());
}
