#pragma once
// TextAnchor: where a text block sits in its rect (nine places). Part of the
// UI module.
#include <utility>

#include "engine/scene/Field.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::pair<int, const char*> values[] = {{0, "UpperLeft"},  {1, "UpperCenter"},  {2, "UpperRight"},
                                                           {3, "MiddleLeft"}, {4, "MiddleCenter"}, {5, "MiddleRight"},
                                                           {6, "LowerLeft"},  {7, "LowerCenter"},  {8, "LowerRight"}};
};

// 0 left / upper, 1 centre / middle, 2 right / lower.
inline int HorizontalPart(TextAnchor a) { return static_cast<int>(a) % 3; }
inline int VerticalPart(TextAnchor a) { return static_cast<int>(a) / 3; }

}  // namespace engine
