#pragma once
// KeyboardShortcut: a key that clicks a button, for players at a keyboard
// (Return to play, Space to skip the logo). The button's own rules hold: a
// button that is not interactable ignores the key as it ignores a tap.
// `key` is a key name as the input scripts write it ("Return", "Space").
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Button;
}

class KeyboardShortcut : public engine::Component {
  QUINDLE_COMPONENT(KeyboardShortcut)
 public:
  std::string key;
  engine::Handle<engine::Button> button;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};
