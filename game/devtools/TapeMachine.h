#pragma once
// TapeMachine: a placeholder that scenes may carry; it has no fields and
// does nothing.
#include "engine/scene/Component.h"

class TapeMachine : public engine::Component {
  QUINDLE_COMPONENT(TapeMachine)
};
