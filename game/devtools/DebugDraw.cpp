/*
 * Turns boxes, rectangles and points into line segments handed to DebugLines::AddLine, and keeps
 * no state of its own. The box drawers fill eight corners numbered by axis bits and leave the
 * edges to DrawBox. They test whether the view is on before computing corners, while the rectangle
 * and point drawers go straight to AddLine.
 */
#include "game/devtools/DebugDraw.h"

#include "engine/render/DebugLines.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Transform.h"

using namespace engine;

// Joins corners whose indices differ in one bit, starting only from the one where that bit is
// clear, so each edge is drawn once. Corner 5 (binary 101) has only bit 1 clear and draws 5-7;
// corner 7 draws nothing.
void DebugDraw::DrawBox(const Vector3 (&c)[8], const Color& color, float duration) {
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) DebugLines::AddLine(c[i], c[i | bit], color, duration);
}

void DebugDraw::DrawBounds(Transform* t, const Bounds& b, const Color& color) {
  if (!t || !DebugLines::enabled()) return;
  Vector3 c[8];
  for (int i = 0; i < 8; ++i) {
    const Vector3 local(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z);
    // The w of 1 makes the matrix's translation count. Each corner is transformed by itself, so a
    // rotated object gets a tilted box.
    c[i] = Vector3(t->localToWorldMatrix() * Vector4(local, 1));
  }
  DrawBox(c, color, 0);
}

void DebugDraw::DrawBounds(Renderer* renderer, const Color& color, float duration) {
  if (!renderer || !DebugLines::enabled()) return;
  // These bounds are already in world space, so no matrix is applied and the box stays
  // axis-aligned.
  const Bounds b = renderer->bounds();
  Vector3 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = Vector3(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z);
  DrawBox(c, color, duration);
}

void DebugDraw::DrawCube(const Vector3& p, const Color& color, float scale) {
  if (!DebugLines::enabled()) return;
  const float h = scale * 0.5f;
  Vector3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = p + Vector3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
  DrawBox(c, color, 0);
}

void DebugDraw::DrawRect(const Rect& r, const Color& color) {
  // The corners go round the rectangle in order, so each neighbouring pair is a side.
  const Vector3 a(r.x, r.y, 0), b(r.x + r.width, r.y, 0), c(r.x + r.width, r.y + r.height, 0),
      d(r.x, r.y + r.height, 0);
  DebugLines::AddLine(a, b, color);
  DebugLines::AddLine(b, c, color);
  DebugLines::AddLine(c, d, color);
  DebugLines::AddLine(d, a, color);
}

void DebugDraw::DrawRect(const Vector3& p, const Color& color, float scale) {
  const float h = scale * 0.5f;
  const Vector3 a = p + Vector3(-h, -h, 0), b = p + Vector3(h, -h, 0), c = p + Vector3(h, h, 0),
                d = p + Vector3(-h, h, 0);
  DebugLines::AddLine(a, b, color);
  DebugLines::AddLine(b, c, color);
  DebugLines::AddLine(c, d, color);
  DebugLines::AddLine(d, a, color);
}

void DebugDraw::DrawPoint(const Vector3& p, const Color& color, float scale) {
  const float h = scale * 0.5f;
  DebugLines::AddLine(p - Vector3(h, 0, 0), p + Vector3(h, 0, 0), color);
  DebugLines::AddLine(p - Vector3(0, h, 0), p + Vector3(0, h, 0), color);
  DebugLines::AddLine(p - Vector3(0, 0, h), p + Vector3(0, 0, h), color);
}
