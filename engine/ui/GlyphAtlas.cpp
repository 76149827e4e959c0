/*
 * Packs glyph coverage blocks into one byte image, on shelves that fill left to right and then
 * downwards. Reserve picks a free cell and returns its corner without touching texels there; Write
 * then copies the bytes in, so a caller reserves first. Cells are not given back, and version_
 * rises with growth or a copy so that holders of an older copy can tell.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine {

// The growth limit is clamped against height_ after its own clamp to 8, which relies on height_
// being declared before maxHeight_.
GlyphAtlas::GlyphAtlas(int width, int height, int maxHeight)
    : width_(std::max(width, 8)), height_(std::max(height, 8)), maxHeight_(std::max(maxHeight, height_)) {
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

std::vector<uint8_t> GlyphAtlas::Rgba8() const {
  std::vector<uint8_t> out(pixels_.size() * 4);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = 255;
    out[i * 4 + 3] = pixels_[i];
  }
  return out;
}

bool GlyphAtlas::Reserve(int w, int h, int& x, int& y) {
  // The 2 is a free texel on each side: a texture 8 wide takes a cell at most 6 wide.
  if (w < 0 || h < 0 || w + 2 > width_) return false;
  if (shelfX_ + w + 1 > width_) {  // next shelf
    shelfY_ += shelfHeight_ + 1;
    shelfX_ = 1;
    shelfHeight_ = 0;
  }
  while (shelfY_ + h + 1 > height_) {
    if (height_ * 2 > maxHeight_) return false;
    // Rows run top down, so doubling the height keeps every texel where it was.
    height_ *= 2;
    pixels_.resize(static_cast<size_t>(width_) * height_, 0);
    ++version_;
  }
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

void GlyphAtlas::Write(int x, int y, int w, int h, const uint8_t* src, int pitch) {
  if (!src || w <= 0 || h <= 0) return;
  for (int row = 0; row < h; ++row) {
    int ty = y + row;
    if (ty < 0 || ty >= height_) continue;
    int n = std::min(w, width_ - x);
    if (n <= 0) return;
    std::memcpy(&pixels_[static_cast<size_t>(ty) * width_ + x], src + static_cast<std::ptrdiff_t>(row) * pitch, n);
  }
  ++version_;
}

}  // namespace engine
