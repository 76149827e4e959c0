#pragma once
// Key: the window layer's name for the keyboard keys. It is the input state's
// KeyCode (one list of keys for the whole engine); keys the engine does not
// name arrive as Key::None, with the raw platform keycode alongside in the
// event for tools that want it.
#include "engine/input/KeyCode.h"

namespace engine {

using Key = KeyCode;

}  // namespace engine
