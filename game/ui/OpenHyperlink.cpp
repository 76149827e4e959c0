/*
 * Offers scene buttons one operation that hands their address to the platform's Application, and
 * does nothing when there is no current one.
 */
#include "game/ui/OpenHyperlink.h"

#include "engine/platform/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Operations.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(OpenHyperlink)

void OpenHyperlink::VisitOperations(OperationVisitor& v) { v.MenuOperation("OpenURL", &OpenHyperlink::OpenURL); }

void OpenHyperlink::OpenURL(const std::string& url) {
  if (Application* app = Application::Current()) app->OpenURL(url);
}
