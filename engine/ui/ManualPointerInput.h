#pragma once
// ManualPointerInput: a pointer source driven by calls, for tests and tools.
// Part of the UI module.
//
// Press, Move and Release describe what happens before the next Poll (the
// next frame of the event system). A pointer that is down keeps reporting
// held samples at its last position every frame until released. A press
// and a release before one Poll give one sample with both flags (the event
// system then presses and releases in that frame).
#include <map>

#include "engine/ui/PointerInput.h"

namespace engine {

class ManualPointerInput final : public PointerInput {
 public:
  void Press(const Vector2& position, int id = 0);
  void Move(const Vector2& position, int id = 0);
  void Release(const Vector2& position, int id = 0);
  bool IsDown(int id = 0) const;

  std::vector<PointerSample> Poll() override;

 private:
  std::map<int, PointerSample> pointers_;
};

}  // namespace engine
