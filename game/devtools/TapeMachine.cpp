/*
 * Registers the component type, whose behaviour is all inherited from Component.
 */
#include "game/devtools/TapeMachine.h"

#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(TapeMachine)
