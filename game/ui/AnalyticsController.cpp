/*
 * Registers the component, whose only act is a log line on Awake.
 */
#include "game/ui/AnalyticsController.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(AnalyticsController)

void AnalyticsController::Awake() { engine::Log::Info("Analytics controller: subscribing to events."); }
