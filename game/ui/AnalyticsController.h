#pragma once
// AnalyticsController: a stand-in that logs one line when it is made; it
// subscribes to nothing and sends nothing.
#include "engine/scene/Component.h"

class AnalyticsController : public engine::Component {
  QUINDLE_COMPONENT(AnalyticsController)
 public:
  void Awake() override;
};
