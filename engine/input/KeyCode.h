#pragma once
// KeyCode: the keyboard keys the input state tracks. The list and the names
// are those of the window layer's keys, in the same order, so the window can
// hand a key over by its name (or by value). Input scripts name keys the same
// way: "A", "7", "Escape", "LeftShift", "F11".
#include <cstdint>
#include <string_view>

namespace engine {

enum class KeyCode : uint16_t {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Escape,
  Return,
  Space,
  Tab,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// "A", "7", "Escape", ...; "None" for KeyCode::None and anything out of range.
std::string_view KeyCodeName(KeyCode key);
// Inverse of KeyCodeName (exact, case-sensitive); KeyCode::None when unknown.
KeyCode KeyCodeFromName(std::string_view name);

}  // namespace engine
