#pragma once
// ApplicationVersionUI: writes "v" and the application's version into the
// text label on its object.
#include "engine/scene/Component.h"

class ApplicationVersionUI : public engine::Component {
  QUINDLE_COMPONENT(ApplicationVersionUI)
 public:
  void Start() override;
};
