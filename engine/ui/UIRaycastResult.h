#pragma once
// UIRaycastResult: one UI element under a screen point (EventSystem::RaycastAll).
#include <cstdint>

namespace engine {

class Canvas;
class GameObject;
class Graphic;

struct UIRaycastResult {
  GameObject* gameObject = nullptr;  // the graphic's object
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  int32_t sortingOrder = 0;  // the canvas's
  int depth = 0;             // place in its canvas's draw order (higher is drawn later, on top)
};

}  // namespace engine
