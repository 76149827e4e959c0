#pragma once
// Object, the base of scene objects and components, lives in the core module
// (engine/core/Object.h), so that the core's handles, events, tasks and tweens
// need nothing of the scene module.
#include "engine/core/Object.h"
