/*
 * Implements colour blending and conversion, and the growing, testing and transforming of
 * axis-aligned boxes.
 */
#include "engine/core/Color.h"

#include <cmath>

namespace engine {

Color Color::LerpUnclamped(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Color::Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

void Color::RGBToHSV(const Color& c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b});
  float mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  // Greys have no hue; returning 0 also avoids dividing by zero below.
  if (d <= 0) {
    h = 0;
    return;
  }
  float hh;
  // The 6 keeps hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, so h is about 0.917.
  if (mx == c.r) hh = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
  else if (mx == c.g) hh = (c.b - c.r) / d + 2.0f;
  else hh = (c.r - c.g) / d + 4.0f;
  h = hh / 6.0f;
}

Color Color::HSVToRGB(float h, float s, float v) {
  // Wraps hue into one turn: -0.25 becomes 0.75, and 1 becomes 0.
  h = h - std::floor(h);
  float hh = h * 6.0f;
  // A tiny negative hue can round up to exactly 1 above, making hh 6; the remainder brings it back
  // to sector 0.
  int i = static_cast<int>(std::floor(hh)) % 6;
  float f = hh - std::floor(hh);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

Color32 Color::ToColor32() const {
  auto q = [](float x) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(x) * 255.0f)); };
  return {q(r), q(g), q(b), q(a)};
}

// A default Bounds is a point at the origin, so growing one keeps the origin inside.
void Bounds::Encapsulate(const Vector3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }

void Bounds::Encapsulate(const Bounds& b) {
  Encapsulate(b.min());
  Encapsulate(b.max());
}

bool Bounds::Contains(const Vector3& p) const {
  Vector3 mn = min(), mx = max();
  return p.x >= mn.x && p.y >= mn.y && p.z >= mn.z && p.x <= mx.x && p.y <= mx.y && p.z <= mx.z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  Vector3 c = Vec::MultiplyPoint3x4(m, center);
  // Extents of the transformed box: |M3x3| * extents.
  Vector3 e(0);
  // glm indexes the column first. Absolute values keep extents positive: a quarter turn about z
  // takes (2, 1, 0) to (1, 2, 0).
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) e[row] += std::fabs(m[col][row]) * extents[col];
  Bounds out;
  out.center = c;
  out.extents = e;
  return out;
}

}  // namespace engine
