#pragma once
// GlyphAtlas: the texture that holds a font's rasterised glyphs. Part of the
// UI module (see UIDrawList.h for the overview).
//
// One coverage byte per texel (0 = empty, 255 = inside the glyph), rows from
// the top of the texture down, as FreeType writes them. The renderer uploads
// it either as a one-channel texture or, through Rgba8(), as white texels
// with the coverage in alpha, and uploads again whenever version() changed.
// Texture coordinates handed out by Text have their origin at the bottom
// left, so v = 1 - row / height; the renderer uploads rows top first and
// flips nothing.
#include <cstdint>
#include <vector>

namespace engine {

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int width = 512, int height = 256, int maxHeight = 4096);

  int width() const { return width_; }
  int height() const { return height_; }
  // Coverage, width() * height() bytes, row-major, top row first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // The same as RGBA8: (255, 255, 255, coverage) per texel, top row first.
  std::vector<uint8_t> Rgba8() const;
  // Bumped by every change of size or content.
  uint64_t version() const { return version_; }

  // Reserves a w x h cell (with a one-texel gap to its neighbours) on the
  // shelves, growing the texture downwards (height doubles, content kept)
  // when full. False when the glyph cannot fit even at maxHeight.
  bool Reserve(int w, int h, int& x, int& y);
  // Copies a w x h coverage block with `pitch` bytes per source row into
  // the cell at (x, y).
  void Write(int x, int y, int w, int h, const uint8_t* src, int pitch);

 private:
  int width_, height_, maxHeight_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
};

}  // namespace engine
