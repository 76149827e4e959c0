#pragma once
// Key: the engine's own names for the keyboard keys the game and its debug
// aids use. Keys the engine does not name arrive as Key::Unknown; the raw
// platform keycode travels alongside in the event for tools that want it.
#include <cstdint>
#include <string_view>

namespace engine {

enum class Key : uint16_t {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Escape, Return, Space, Tab, Backspace, Delete,
  Left, Right, Up, Down,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// Short stable name: "A", "7", "Escape", "LeftShift", "F11"; "Unknown" for
// Key::Unknown and anything out of range.
std::string_view KeyName(Key key);

// Inverse of KeyName (exact, case-sensitive); Key::Unknown when no key has
// that name.
Key KeyFromName(std::string_view name);

}  // namespace engine
