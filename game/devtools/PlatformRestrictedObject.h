#pragma once
// PlatformRestrictedObject: an object that exists only on chosen platforms.
// When created, its object is deactivated unless the running platform
// (Application::Platform) is listed; an empty list deactivates it.
#include <vector>

#include "engine/platform/Application.h"
#include "engine/scene/Component.h"

class PlatformRestrictedObject : public engine::Component {
  QUINDLE_COMPONENT(PlatformRestrictedObject)
 public:
  std::vector<engine::RuntimePlatform> enabledOnPlatforms;

  static bool IsEnabledOn(const std::vector<engine::RuntimePlatform>& list, engine::RuntimePlatform platform);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
};
