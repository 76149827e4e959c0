/*
 * Fills the label once, at Start, from the application's version string; an object without a Text
 * is left alone.
 */
#include "game/ui/ApplicationVersionUI.h"

#include "engine/platform/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(ApplicationVersionUI)

void ApplicationVersionUI::Start() {
  if (Text* label = gameObject()->GetComponent<Text>()) label->text = "v" + std::string(Application::Version());
}
