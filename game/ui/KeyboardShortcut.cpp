/*
 * Turns a key press into a button click. Update resolves the key name every frame, so a changed
 * `key` takes effect at once; an unknown name is reported in Start, and Update then returns before
 * reading input.
 */
#include "game/ui/KeyboardShortcut.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(KeyboardShortcut)

void KeyboardShortcut::VisitFields(FieldVisitor& v) {
  v.Field("key", key);
  v.Field("button", button);
}

void KeyboardShortcut::Start() {
  if (KeyCodeFromName(key) == KeyCode::None)
    Log::Warning("KeyboardShortcut on '" + gameObject()->name() + "': unknown key \"" + key + "\"; it does nothing.");
}

void KeyboardShortcut::Update() {
  const KeyCode code = KeyCodeFromName(key);
  if (code == KeyCode::None || !Input::GetKeyDown(code)) return;
  if (Button* b = button.Get()) b->Click();
}
