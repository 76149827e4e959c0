#pragma once
// Texture: a 2D RGBA8 image held in memory, shared as an asset.
//
// Pixels are stored top row first, four bytes per pixel (as PNG files and the
// GL layer's Texture2D take them); GetPixel/SetPixel use (0, 0) as the top-left
// pixel. Loaded from PNG files (AssetDatabase::Load<Texture>("textures/X.png"))
// or made at run time. The renderer uploads it and keeps its GL texture in
// its GPU slot (TextureInternal); version() tells it when to upload again.
// RenderTexture (RenderTexture.h) derives from it, so a material's texture
// property may hold either. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/LoadError.h"
#include "engine/core/Color.h"
#include "engine/render/GpuResource.h"
#include "engine/scene/Asset.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Clamp, Repeat };

class Texture : public Asset {
 public:
  Texture() = default;
  // A width x height image filled with `fill`. Sizes below 1 become 1 (with a
  // warning), so a texture always has at least one pixel.
  Texture(int width, int height, Color32 fill = Color32(255, 255, 255, 255));
  Texture(const Texture& other);
  ~Texture() override;

  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels in pixels (x right, y down from the top row). Out-of-range
  // coordinates are clamped to the edge.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  size_t DecodedBytes() const override { return pixels_.size(); }
  // Replaces the whole image; `rgba` must hold width x height x 4 bytes (else
  // a warning and nothing changes).
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);

  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;

  // Reads a PNG file (any kind libpng reads, converted to RGBA8). nullptr,
  // with `error` set (its file: `path`), when the file is missing or not a PNG.
  static std::shared_ptr<Texture> LoadPng(const std::string& path, LoadError& error);

  uint64_t version() const { return version_; }
  void MarkChanged() { ++version_; }

 protected:
  friend struct TextureInternal;  // engine/render/internal/TextureInternal.h
  // The renderer's upload of this texture.
  GpuSlot gpu_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

}  // namespace engine
