#pragma once
// Names of the tween service's enums in scene files, so that components can
// carry an ease or a loop type as an editor-set field:
//   "fields": {"ease": "InExpo", "loopType": "Yoyo"}
#include <utility>

#include "engine/core/Ease.h"
#include "engine/core/TweenCore.h"
#include "engine/scene/Field.h"

namespace engine {

template <>
struct EnumNames<Ease> {
  static constexpr std::pair<int, const char*> values[] = {
      {static_cast<int>(Ease::Linear), "Linear"},
      {static_cast<int>(Ease::InSine), "InSine"},
      {static_cast<int>(Ease::OutSine), "OutSine"},
      {static_cast<int>(Ease::InOutSine), "InOutSine"},
      {static_cast<int>(Ease::InQuad), "InQuad"},
      {static_cast<int>(Ease::OutQuad), "OutQuad"},
      {static_cast<int>(Ease::InOutQuad), "InOutQuad"},
      {static_cast<int>(Ease::InCubic), "InCubic"},
      {static_cast<int>(Ease::OutCubic), "OutCubic"},
      {static_cast<int>(Ease::InOutCubic), "InOutCubic"},
      {static_cast<int>(Ease::InExpo), "InExpo"},
      {static_cast<int>(Ease::OutExpo), "OutExpo"},
      {static_cast<int>(Ease::InOutExpo), "InOutExpo"},
      {static_cast<int>(Ease::InElastic), "InElastic"},
      {static_cast<int>(Ease::OutElastic), "OutElastic"},
      {static_cast<int>(Ease::InOutElastic), "InOutElastic"},
      {static_cast<int>(Ease::Flash), "Flash"},
  };
};

template <>
struct EnumNames<LoopType> {
  static constexpr std::pair<int, const char*> values[] = {
      {static_cast<int>(LoopType::Restart), "Restart"},
      {static_cast<int>(LoopType::Yoyo), "Yoyo"},
  };
};

}  // namespace engine
