/*
 * Publishes five donation operations by name for a menu to bind; each leads to a virtual method
 * with an empty body in this class, so a click has no effect unless a subclass overrides it.
 */
#include "game/ui/DonationController.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Operations.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(DonationController)

void DonationController::VisitOperations(OperationVisitor& v) {
  v.MenuOperation("DonateAd", &DonationController::DonateAd);
  v.MenuOperation("Donate1", &DonationController::Donate1);
  v.MenuOperation("Donate2", &DonationController::Donate2);
  v.MenuOperation("Donate3", &DonationController::Donate3);
  v.MenuOperation("Donate4", &DonationController::Donate4);
}

void DonationController::Start() { Log::Info("Donation controller: no payment provider; the buttons only log."); }
