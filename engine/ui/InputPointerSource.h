#pragma once
// InputPointerSource: pointer samples from the engine's Input (Input.h).
// Part of the UI module; the EventSystem's default source.
//
// While any touch is reported, each touch is a pointer (its finger id) and
// the mouse is ignored (the input module mirrors the first finger onto the
// mouse). Otherwise the left mouse button is pointer -1.
#include "engine/ui/PointerInput.h"

namespace engine {

class InputPointerSource final : public PointerInput {
 public:
  std::vector<PointerSample> Poll() override;
};

}  // namespace engine
