/*
 * Translates between key codes and their text names through one constant table, indexed by the
 * numeric value of the key.
 */
#include "engine/input/KeyCode.h"

#include <array>

namespace engine {
namespace {

// Entries must stand in the order of the KeyCode enumerators, since position alone ties them
// together: a name inserted out of place shifts the names after it onto the wrong keys.
constexpr std::array<std::string_view, static_cast<size_t>(KeyCode::Count)> kNames = {
    "None",       "A",           "B",
    "C",          "D",           "E",
    "F",          "G",           "H",
    "I",          "J",           "K",
    "L",          "M",           "N",
    "O",          "P",           "Q",
    "R",          "S",           "T",
    "U",          "V",           "W",
    "X",          "Y",           "Z",
    "0",          "1",           "2",
    "3",          "4",           "5",
    "6",          "7",           "8",
    "9",          "Escape",      "Return",
    "Space",      "Tab",         "Backspace",
    "Delete",     "Left",        "Right",
    "Up",         "Down",        "LeftShift",
    "RightShift", "LeftControl", "RightControl",
    "LeftAlt",    "RightAlt",    "F1",
    "F2",         "F3",          "F4",
    "F5",         "F6",          "F7",
    "F8",         "F9",          "F10",
    "F11",        "F12",
};

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
  auto i = static_cast<size_t>(key);
  return i < kNames.size() ? kNames[i] : kNames[0];
}

KeyCode KeyCodeFromName(std::string_view name) {
  // Starts at 1 because a failed search already gives None; "7" is found at index 34, the value of
  // KeyCode::Num7.
  for (size_t i = 1; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<KeyCode>(i);
  return KeyCode::None;
}

}  // namespace engine
