#pragma once
// UI module: screen-space canvases of rectangles, images, text and buttons,
// with pointer events (press, click, drag) and a timeline player.
//
// Layout (RectTransform), hit tests (EventSystem::RaycastAll) and events run
// in headless runs too; only drawing needs the GL side, which reads the flat
// list below from Canvas::BuildDrawLists() once per frame. Start reading at
// Canvas.h, then RectTransform.h, Graphic.h and EventSystem.h; docs/ui.md has
// the overview. Depends on the scene core, Screen (input module) and
// FreeType (text, kept out of the headers). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

class GlyphAtlas;

enum class UITextureKind : uint8_t {
  None,    // untextured: a flat quad of `color`
  Sprite,  // the texture asset at `texturePath`
  Glyphs,  // the alpha glyph atlas `atlas` (white texels, coverage in alpha)
  Disc,    // the renderer's anti-aliased white disc filling the unit square (rounded corners)
};

// One quad, axis-aligned, in screen pixels with the origin at the bottom
// left (the same space as Input positions). `color` is straight (not
// premultiplied) alpha with every CanvasGroup's alpha already multiplied in;
// the renderer multiplies it with the texel.
struct UIDrawItem {
  Vector2 min{0};       // bottom-left corner, pixels
  Vector2 max{0};       // top-right corner, pixels
  Vector2 uvMin{0, 0};  // texture coordinates at `min`, origin bottom left
  Vector2 uvMax{1, 1};  // texture coordinates at `max`
  Color color = Color::White();
  UITextureKind kind = UITextureKind::None;
  std::string texturePath;            // Sprite: asset path, e.g. "textures/Hand.png"
  const GlyphAtlas* atlas = nullptr;  // Glyphs: valid until the next BuildDrawLists
};

// Every quad of one frame, to be drawn in order (later items over earlier
// ones) with alpha blending and no depth test.
struct UIDrawList {
  std::vector<UIDrawItem> items;
  void Clear() { items.clear(); }
};

}  // namespace engine
