#pragma once
// Text: a label drawn with a FreeType font. Part of the UI module (see
// UIDrawList.h for the overview, Graphic.h for colour and hit tests,
// TextLayout.h for line breaking and alignment).
//
// fontSize is in canvas units; the glyphs are rasterised at
// round(fontSize * canvas scale) pixels so they stay sharp at any screen
// size. preferredWidth/Height are in canvas units too. Without a `font`
// asset the system's DejaVu Sans is used; when no font can be read the text
// measures 0 and draws nothing (one error line from Font).
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Font;

class Text final : public Graphic {
  QUINDLE_COMPONENT(Text)
 public:
  std::string text;            // UTF-8
  std::shared_ptr<Font> font;  // asset path in scene files; null: DejaVu Sans
  int32_t fontSize = 40;       // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // break lines at the rect's width
  float lineSpacing = 1;

  void VisitFields(FieldVisitor& v) override;

  // The font in use: `font`, else the default one (may be null).
  Font* activeFont() const;
  // Rasterising size in pixels for the current canvas scale (at least 1).
  int pixelSize() const;
  // Width of the widest line with no wrapping (only '\n' breaks), canvas units.
  float preferredWidth() const;
  // Height of all lines wrapped at the rect's current width, canvas units.
  float preferredHeight() const;
  // The full layout in screen pixels inside this text's rect.
  TextLayoutResult Layout() const;

  void AppendDrawItems(UIDrawList& out, float alpha) const override;
  void PrepareDraw() const override;
};

}  // namespace engine
