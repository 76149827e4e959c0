#pragma once
#include "engine/scene/Component.h"

// MenuLevelItem: a level's item in the level select. The game controller's
// level list pairs each level scene with its item.
class MenuLevelItem : public engine::Component {
  QUINDLE_COMPONENT(MenuLevelItem)
};
