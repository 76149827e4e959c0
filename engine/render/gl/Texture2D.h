#pragma once
// Texture2D: an RGBA8 2D texture made from pixels in memory.
// See GlError.h for the GL layer's banner.
#include <cstdint>
#include <vector>

namespace engine::gl {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Clamp, Repeat };

class Texture2D {
 public:
  Texture2D() = default;
  ~Texture2D();
  Texture2D(Texture2D&& other) noexcept;
  Texture2D& operator=(Texture2D&& other) noexcept;
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;

  // `rgba` holds width × height × 4 bytes, top row first (as images are
  // stored); the texture is oriented so that v = 1 is the image's top row,
  // which is GL's convention. Refuses (warning) a size ≤ 0 or a short array.
  bool Create(int width, int height, const std::vector<uint8_t>& rgba, TextureFilter filter = TextureFilter::Linear,
              TextureWrap wrap = TextureWrap::Clamp);
  void Destroy();
  bool IsValid() const { return id_ != 0; }

  unsigned Id() const { return id_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  unsigned id_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace engine::gl
