/*
 * Lays out a string in stages: decode to code points, split at newlines, break paragraphs to the
 * width, measure, then place glyphs and fill in their texture coordinates. Lines are index ranges
 * into the decoded string, which the measurer and the placing loop share. Measuring already
 * requests glyphs from the font, so even a run without placed glyphs can fill its atlas.
 */
#include "engine/ui/TextLayout.h"

#include <cmath>
#include <string>

#include "engine/core/Utf8.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {

struct Line {
  size_t begin = 0, end = 0;  // code point range, end exclusive
  float width = 0;            // without trailing spaces
};

struct Measurer {
  Font& font;
  const std::u32string& cps;
  int px;
  // Kerning is added only after the line's first character, because a pair split by a line break
  // must not affect the width.
  float Advance(size_t i, size_t lineBegin) const {
    float w = font.Glyph(cps[i], px).advance;
    if (i > lineBegin) w += font.Kerning(cps[i - 1], cps[i], px);
    return w;
  }
  float Width(size_t begin, size_t end) const {
    while (end > begin && cps[end - 1] == U' ') --end;
    float w = 0;
    for (size_t i = begin; i < end; ++i) w += Advance(i, begin);
    return w;
  }
};

void BreakParagraph(const Measurer& m, size_t begin, size_t end, float maxWidth, std::vector<Line>& out) {
  // A width of zero or less means no wrapping, so the paragraph stays one line.
  if (maxWidth <= 0) {
    out.push_back({begin, end, m.Width(begin, end)});
    return;
  }
  size_t lineBegin = begin;
  // The body runs at least once, so an empty paragraph still yields a line and takes up height.
  do {
    float x = 0;
    size_t lastSpace = std::u32string::npos;
    size_t i = lineBegin;
    for (; i < end; ++i) {
      char32_t c = m.cps[i];
      float w = m.Advance(i, lineBegin);
      // Spaces may hang over the edge without causing a break. Requiring i > lineBegin leaves at
      // least one character on each line, so the loop advances even when a single glyph is wider
      // than the rect.
      if (c != U' ' && x + w > maxWidth && i > lineBegin) break;
      if (c == U' ') lastSpace = i;
      x += w;
    }
    size_t lineEnd = i, next = i;
    // With advances of 10 and a width of 35, "ab cd" overflows at c, goes back to the space and
    // gives "ab" and "cd". "abcdef" has no space to go back to and is cut into "abc" and "def".
    if (i < end && lastSpace != std::u32string::npos && lastSpace > lineBegin) {
      lineEnd = lastSpace;
      next = lastSpace + 1;
    }
    out.push_back({lineBegin, lineEnd, m.Width(lineBegin, lineEnd)});
    if (next >= end) break;
    while (next < end && m.cps[next] == U' ') ++next;  // a wrapped line starts at its word
    lineBegin = next;
  } while (lineBegin < end);
}

}  // namespace

TextLayoutResult TextLayout::Run(Font& font, std::string_view text, const Rect& rect, const TextLayoutSettings& s,
                                 bool withGlyphs) {
  TextLayoutResult result;
  if (text.empty()) return result;
  std::u32string cps = Utf8::ToUtf32(text);
  int px = std::max(s.pixelSize, 1);
  Measurer m{font, cps, px};

  std::vector<Line> lines;
  float maxWidth = s.wrap ? rect.width : 0;
  size_t start = 0;
  for (size_t i = 0; i <= cps.size(); ++i) {
    // The end of the string closes the last paragraph like a newline would, so "a\n" gives two
    // lines, the second one empty.
    if (i == cps.size() || cps[i] == U'\n') {
      BreakParagraph(m, start, i, maxWidth, lines);
      start = i + 1;
    }
  }

  FontMetrics fm = font.Metrics(px);
  float lineHeight = fm.lineHeight * s.lineSpacing;
  result.lineCount = static_cast<int>(lines.size());
  result.height = lineHeight * result.lineCount;
  for (const Line& l : lines) result.width = std::max(result.width, l.width);
  if (!withGlyphs) return result;

  // For a rect from y = 0 to 100 and text 40 high, the block's top is 100 for upper, 70 for middle
  // and 40 for lower alignment.
  float top = rect.yMax();
  switch (VerticalPart(s.alignment)) {
    case 1: top = rect.center().y + result.height * 0.5f; break;
    case 2: top = rect.yMin() + result.height; break;
    default: break;
  }
  struct Cell {
    int x, y, w, h;
  };
  // Stays parallel to result.glyphs: both get an entry only for glyphs in the atlas, so one index
  // serves both later.
  std::vector<Cell> cells;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float x0 = rect.x;
    if (HorizontalPart(s.alignment) == 1) x0 = rect.x + (rect.width - l.width) * 0.5f;
    if (HorizontalPart(s.alignment) == 2) x0 = rect.xMax() - l.width;
    // The line's start and baseline are snapped to whole pixels; the advances added afterwards are
    // not rounded.
    float pen = std::round(x0);
    float baseline = std::round(top - fm.ascender - lineHeight * static_cast<float>(li));
    for (size_t i = l.begin; i < l.end; ++i) {
      if (i > l.begin) pen += font.Kerning(cps[i - 1], cps[i], px);
      const GlyphInfo& g = font.Glyph(cps[i], px);
      if (g.inAtlas) {
        PlacedGlyph pg;
        pg.min = Vector2(pen + g.bearingX, baseline + g.bearingY - g.height);
        pg.max = Vector2(pen + g.bearingX + g.width, baseline + g.bearingY);
        result.glyphs.push_back(pg);
        cells.push_back({g.atlasX, g.atlasY, g.width, g.height});
      }
      // Applied to glyphs without an atlas cell too, so a space still moves the pen.
      pen += g.advance;
    }
  }
  // Texture coordinates last: rasterising a later glyph may have grown the atlas.
  const GlyphAtlas& atlas = font.atlas();
  // Rows count from the top but v from the bottom. In a 512 x 256 atlas, a cell 20 high at row 1
  // spans v from 1 - 21/256 to 1 - 1/256; after growth to 512 rows the divisor changes, so the
  // final height is needed.
  float aw = static_cast<float>(atlas.width()), ah = static_cast<float>(atlas.height());
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    result.glyphs[i].uvMin = Vector2(c.x / aw, 1.0f - (c.y + c.h) / ah);
    result.glyphs[i].uvMax = Vector2((c.x + c.w) / aw, 1.0f - c.y / ah);
  }
  return result;
}

}  // namespace engine
