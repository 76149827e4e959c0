#pragma once
// Font: a TrueType/OpenType face read through FreeType, with its glyphs
// rasterised on demand into one GlyphAtlas. Part of the UI module (see
// UIDrawList.h for the overview).
//
// Sizes are in pixels (the em size FreeType is set to). Metrics follow the
// font's own: ascender above the baseline (> 0), descender below it (< 0),
// line height from baseline to baseline. Glyphs are cached per (code point,
// pixel size). Fonts are assets: a Text field holding a font loads it through
// the AssetDatabase by path ("fonts/Title.ttf"); "builtin:NAME" names a font
// of the system's font packages (BuiltinPath): DejaVuSans, Quicksand,
// QuicksandMedium, QuicksandBold, Comfortaa, ComfortaaBold and MaterialIcons
// (icons by code point: "\ue034" is pause). A missing file gives one error
// line and the text falls back to DejaVu Sans. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/scene/Asset.h"
#include "engine/ui/GlyphAtlas.h"

namespace engine {

struct GlyphInfo {
  bool inAtlas = false;        // false for blank glyphs (space) and ones that did not fit
  int width = 0, height = 0;   // bitmap size, pixels
  int bearingX = 0;            // pen position to the bitmap's left edge, pixels
  int bearingY = 0;            // baseline to the bitmap's top edge, pixels (up)
  float advance = 0;           // pen advance, pixels
  int atlasX = 0, atlasY = 0;  // bitmap's top-left texel in the atlas
};

struct FontMetrics {
  float ascender = 0;
  float descender = 0;
  float lineHeight = 0;
};

class Font final : public Asset {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // Reads the font file; nullptr and an error line naming the file on failure.
  static std::shared_ptr<Font> Load(const std::string& path);
  // DejaVu Sans, loaded once per process; nullptr (one error line) when the
  // system does not have it.
  static std::shared_ptr<Font> Default();
  // The file of the built-in font "builtin:<name>", or nullptr.
  static const char* BuiltinPath(const std::string& name);

  ~Font() override;

  FontMetrics Metrics(int pixelSize);
  // The glyph for `codePoint` at `pixelSize`, rasterised into the atlas the
  // first time. A code point the font lacks gives its missing-glyph box.
  const GlyphInfo& Glyph(char32_t codePoint, int pixelSize);
  // Horizontal kerning between two code points, pixels (0 when the font has none).
  float Kerning(char32_t left, char32_t right, int pixelSize);
  const GlyphAtlas& atlas() const { return atlas_; }

  struct Impl;

 private:
  Font();
  void SetSize(int pixelSize);
  std::unique_ptr<Impl> impl_;
  GlyphAtlas atlas_;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  int currentSize_ = 0;
  bool warnedFull_ = false;
};

}  // namespace engine
