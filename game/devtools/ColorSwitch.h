#pragma once
// ColorSwitch: a placeholder that scenes may carry; it has no fields and
// does nothing.
#include "engine/scene/Component.h"

class ColorSwitch : public engine::Component {
  QUINDLE_COMPONENT(ColorSwitch)
};
