/*
 * Fills the Text once, at Start, with the level's own title, or with the scene name if that title
 * is empty.
 */
#include "game/ui/SceneNameLabel.h"

#include <cctype>

#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/level/LevelTitle.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(SceneNameLabel)

std::string SceneNameLabel::DisplayName(const std::string& sceneName) {
  size_t digits = sceneName.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(sceneName[digits - 1]))) --digits;
  // For "Level12" the scan stops at 5, giving "Level" and "12". Names that are all digits, have no
  // trailing digits or already have the space, such as "Level 12", come back unchanged.
  if (digits == 0 || digits == sceneName.size() || sceneName[digits - 1] == ' ') return sceneName;
  return sceneName.substr(0, digits) + " " + sceneName.substr(digits);
}

void SceneNameLabel::Start() {
  if (auto* text = gameObject()->GetComponent<Text>()) {
    // A level with a title of its own (a generated room) shows that.
    const std::string title = LevelTitle::OfActiveScene();
    text->text = title.empty() ? DisplayName(Runtime::Current()->scenes().activeSceneName()) : title;
  }
}
