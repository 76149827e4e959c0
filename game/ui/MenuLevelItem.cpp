#include "game/ui/MenuLevelItem.h"

#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(MenuLevelItem)
