/*
 * Registers a component whose only declared data is the autopilot flag.
 */
#include "game/solutions/LevelSolutionRecorder.h"

#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(LevelSolutionRecorder)
