/*
 * Looks up the running platform in the list once, in Awake, and acts only when it is missing.
 * Nothing here activates an object again.
 */
#include "game/devtools/PlatformRestrictedObject.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(PlatformRestrictedObject)

void PlatformRestrictedObject::VisitFields(FieldVisitor& v) { v.Field("enabledOnPlatforms", enabledOnPlatforms); }

bool PlatformRestrictedObject::IsEnabledOn(const std::vector<RuntimePlatform>& list, RuntimePlatform platform) {
  return std::find(list.begin(), list.end(), platform) != list.end();
}

void PlatformRestrictedObject::Awake() {
  // A listed platform leaves the active state untouched.
  if (!IsEnabledOn(enabledOnPlatforms, Application::Platform())) gameObject()->SetActive(false);
}
