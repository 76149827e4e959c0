#pragma once
// DebugDraw: coloured debug lines (boxes, rectangles, points) that only the
// development view shows (engine/render/DebugLines.h: F3 or --debug-draw).
// They change no state; with the view off they cost a test.
#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {
class Renderer;
class Transform;
}  // namespace engine

class DebugDraw {
 public:
  DebugDraw() = delete;

  // A box given in `t`'s local space, drawn where t puts it.
  static void DrawBounds(engine::Transform* t, const engine::Bounds& localBounds, const engine::Color& color);
  // A renderer's world bounds, for `duration` seconds (0: this frame).
  static void DrawBounds(engine::Renderer* renderer, const engine::Color& color, float duration);
  // An axis-aligned cube of edge `scale` around `position`.
  static void DrawCube(const engine::Vector3& position, const engine::Color& color, float scale);
  // A rectangle in the z = 0 plane.
  static void DrawRect(const engine::Rect& rect, const engine::Color& color);
  // A square of edge `scale` around `position`, facing -Z.
  static void DrawRect(const engine::Vector3& position, const engine::Color& color, float scale);
  // Three crossed lines of length `scale` through `position`.
  static void DrawPoint(const engine::Vector3& position, const engine::Color& color, float scale);

 private:
  // The twelve edges of the box with these eight corners (bit 0 x, 1 y, 2 z).
  static void DrawBox(const engine::Vector3 (&corners)[8], const engine::Color& color, float duration);
};
