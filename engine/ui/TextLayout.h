#pragma once
// TextLayout: lines and glyph quads of a UTF-8 text in a rect, in pixels.
// Part of the UI module (see Text.h, which is the component around it).
//
// Lines break at '\n' and, when `wrap` is set and the rect has a width, at
// spaces before a word that would cross the rect's right edge (a word longer
// than the whole width breaks between letters). Spaces at a wrap are
// dropped. Each line is placed by the anchor's horizontal part; the block of
// lines (lineCount * line height) by its vertical part. Text may overflow
// the rect; it is not clipped.
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class Font;

struct PlacedGlyph {
  Vector2 min{0}, max{0};      // pixels, origin bottom left
  Vector2 uvMin{0}, uvMax{0};  // atlas coordinates, origin bottom left
};

struct TextLayoutSettings {
  int pixelSize = 32;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1;  // factor on the font's line height
};

struct TextLayoutResult {
  std::vector<PlacedGlyph> glyphs;
  int lineCount = 0;
  float width = 0;   // widest line, pixels
  float height = 0;  // lineCount * line height, pixels
};

class TextLayout {
 public:
  // Lays `text` out in `rect`. With `withGlyphs` false only the sizes are
  // computed (glyphs are still rasterised into the atlas for their metrics).
  static TextLayoutResult Run(Font& font, std::string_view text, const Rect& rect, const TextLayoutSettings& s,
                              bool withGlyphs = true);
};

}  // namespace engine
