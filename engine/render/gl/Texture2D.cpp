/*
 * Owns one RGBA8 GL texture and its size. Create checks the pixels, replaces any earlier texture
 * and uploads the rows bottom first; Destroy and the moves keep id_ and the size in step, with 0
 * meaning no texture.
 */
#include "engine/render/gl/Texture2D.h"

#include "engine/render/gl/GlApi.h"

#include <cstring>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine::gl {

Texture2D::~Texture2D() { Destroy(); }

Texture2D::Texture2D(Texture2D&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

Texture2D& Texture2D::operator=(Texture2D&& other) noexcept {
  if (this != &other) {
    Destroy();
    id_ = std::exchange(other.id_, 0);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

bool Texture2D::Create(int width, int height, const std::vector<uint8_t>& rgba, TextureFilter filter,
                       TextureWrap wrap) {
  // Runs before Destroy, so a refused image leaves the existing texture in place. Surplus bytes
  // are accepted and ignored.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    Log::Warning("Texture2D: Create: " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                 std::to_string(rgba.size()) + " bytes is not a valid RGBA8 image; texture not made.");
    return false;
  }
  Destroy();
  // GL's first row is the bottom one.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> flipped(rowBytes * height);
  for (int row = 0; row < height; ++row)
    std::memcpy(&flipped[rowBytes * row], &rgba[rowBytes * (height - 1 - row)], rowBytes);

  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  // The rows are tightly packed; a larger alignment left by other code, such as 8, would misread
  // odd widths.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  const GLint glFilter = filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  const GLint glWrap = wrap == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so it must be
  // replaced for the texture to be complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap);
  glBindTexture(GL_TEXTURE_2D, 0);
  width_ = width;
  height_ = height;
  return true;
}

void Texture2D::Destroy() {
  if (id_ != 0) glDeleteTextures(1, &id_);
  id_ = 0;
  width_ = height_ = 0;
}

}  // namespace engine::gl
