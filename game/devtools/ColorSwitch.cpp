/*
 * Adds the empty ColorSwitch component to the component registry.
 */
#include "game/devtools/ColorSwitch.h"

#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(ColorSwitch)
