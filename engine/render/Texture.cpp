/*
 * Holds an RGBA8 image in memory and fills it from PNG files on behalf of the asset database. A
 * load runs from LoadTexture through LoadPng, which decodes the file and passes the bytes to
 * SetPixels. The pixel methods rely on pixels_ being either empty or exactly width_ x height_ x 4
 * bytes. SetPixel and SetPixels raise version_ after a change, so a copy made from an earlier
 * version can be recognised as stale.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/gl/Png.h"
#include "engine/scene/AssetDatabase.h"

namespace engine {

namespace {

std::shared_ptr<Asset> LoadTexture(const std::string& relPath, const std::string& fullPath) {
  LoadError error;
  auto texture = Texture::LoadPng(fullPath, error);
  if (!texture) {
    // Errors name the asset by its relative path, replacing the full path that LoadPng was given.
    error.file = relPath;
    Log::Error("Texture: " + error.Text());
    return nullptr;
  }
  return texture;
}

// The constant exists for its initialiser, which registers the loader during static
// initialisation.
[[maybe_unused]] const bool kLoaderRegistered = [] {
  AssetDatabase::RegisterLoader<Texture>(LoadTexture);
  return true;
}();

}  // namespace

Texture::Texture(int width, int height, Color32 fill) {
  if (width < 1 || height < 1) {
    Log::Warning("Texture: size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is below 1 x 1; made 1 x 1 instead");
    width = std::max(width, 1);
    height = std::max(height, 1);
  }
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = fill.r;
    pixels_[i + 1] = fill.g;
    pixels_[i + 2] = fill.b;
    pixels_[i + 3] = fill.a;
  }
}

Texture::Texture(const Texture& other)
    : Asset(other),
      filterMode(other.filterMode),
      wrapMode(other.wrapMode),
      width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_) {
  // A copy is a separate image that no file stands behind. gpu_ and version_ are left out of the
  // list above, so they start from their defaults and no upload is shared.
  path_.clear();
}

// Out of line so that this file (and the loader registration) is linked in.
Texture::~Texture() = default;

Color32 Texture::GetPixel(int x, int y) const {
  // A default-constructed texture has no pixels, and clamping to an upper bound of -1 would be
  // undefined.
  if (pixels_.empty()) return Color32(0, 0, 0, 0);
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // Rows are contiguous: in an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color32(p[0], p[1], p[2], p[3]);
}

void Texture::SetPixel(int x, int y, Color32 c) {
  if (pixels_.empty()) return;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
  ++version_;
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width < 1 || height < 1 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Warning("Texture " + name_ + ": SetPixels: " + std::to_string(rgba.size()) + " bytes do not make " +
                 std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels; image left unchanged");
    return false;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
  return true;
}

std::shared_ptr<Texture> Texture::LoadPng(const std::string& path, LoadError& error) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  if (!gl::ReadPng(path, w, h, rgba, error)) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->SetPixels(w, h, std::move(rgba));
  // Without a slash, npos + 1 wraps to 0 and keeps the whole path; "textures/Grass.png" yields
  // "Grass".
  std::string stem = path.substr(path.find_last_of('/') + 1);
  texture->set_name(stem.substr(0, stem.find_last_of('.')));
  return texture;
}

}  // namespace engine
