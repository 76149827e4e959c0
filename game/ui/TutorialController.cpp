#include "game/ui/TutorialController.h"

#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(TutorialController)
