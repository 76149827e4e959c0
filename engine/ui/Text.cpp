/*
 * Connects a label's fields to TextLayout: the chosen font, the size in pixels and the rectangle
 * go in, and measurements or placed glyphs come out. Measuring converts back to canvas units,
 * while drawing keeps pixels and emits one quad per placed glyph. Each request runs the layout
 * again, as no result is stored.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Text)

void Text::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("text", text);
  v.Field("font", font);
  v.Field("fontSize", fontSize);
  v.Field("alignment", alignment);
  v.Field("wrap", wrap);
  v.Field("lineSpacing", lineSpacing);
}

Font* Text::activeFont() const { return font ? font.get() : Font::Default().get(); }

int Text::pixelSize() const {
  RectTransform* rt = rectTransform();
  float scale = rt ? rt->scaleFactor() : 1.0f;
  // Rounding can reach 0, hence the floor: fontSize 40 at scale 0.01 gives 0.4, which rounds to 0
  // and becomes 1.
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
}

namespace {

// Used as a divisor by the preferred sizes, so a scale of zero or less is replaced by 1.
float Scale(const Text& t) {
  RectTransform* rt = t.rectTransform();
  float s = rt ? rt->scaleFactor() : 1.0f;
  return s > 0 ? s : 1.0f;
}

}  // namespace

float Text::preferredWidth() const {
  Font* f = activeFont();
  if (!f) return 0;
  // Wrapping is forced off here, so the rect's width has no effect on the result.
  TextLayoutSettings s{pixelSize(), alignment, false, lineSpacing};
  return TextLayout::Run(*f, text, screenRect(), s, false).width / Scale(*this);
}

float Text::preferredHeight() const {
  Font* f = activeFont();
  if (!f) return 0;
  TextLayoutSettings s{pixelSize(), alignment, wrap, lineSpacing};
  return TextLayout::Run(*f, text, screenRect(), s, false).height / Scale(*this);
}

TextLayoutResult Text::Layout() const {
  Font* f = activeFont();
  if (!f) return {};
  TextLayoutSettings s{pixelSize(), alignment, wrap, lineSpacing};
  return TextLayout::Run(*f, text, screenRect(), s, true);
}

void Text::PrepareDraw() const {
  // The result is dropped; the call matters because laying out requests every glyph from the font,
  // which may grow the atlas before any texture coordinates are drawn with.
  if (!text.empty()) Layout();
}

void Text::AppendDrawItems(UIDrawList& out, float alpha) const {
  Font* f = activeFont();
  if (!f || text.empty()) return;
  TextLayoutResult layout = Layout();
  Color c = DrawColor(alpha);
  for (const PlacedGlyph& g : layout.glyphs) {
    UIDrawItem item;
    item.min = g.min;
    item.max = g.max;
    item.uvMin = g.uvMin;
    item.uvMax = g.uvMax;
    item.color = c;
    item.kind = UITextureKind::Glyphs;
    // The item holds a plain pointer into the font, so the font must outlive the draw list's use
    // of it.
    item.atlas = &f->atlas();
    out.items.push_back(std::move(item));
  }
}

}  // namespace engine
