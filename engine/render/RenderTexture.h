#pragma once
// RenderTexture: a texture that cameras draw into, described here and
// realised by the GL layer.
//
// This class holds what scene code sets (size in pixels, depth bits,
// anti-aliasing samples) and whether the GPU side exists; the renderer makes
// the framebuffer on Create() or on first use, keeps it in its GPU slot (see
// GpuResource.h) and frees it on Release(). It has no pixels in memory.
// Being a Texture, it can be handed to a material's texture property.
// Main thread only.
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class RenderTexture : public Texture {
 public:
  // Sizes below 1 become 1 (with a warning). depth: bits of the depth buffer
  // (0, 16 or 24); antiAliasing: samples per pixel (1 = none).
  RenderTexture(int width, int height, int depth = 24, int antiAliasing = 1);
  ~RenderTexture() override;

  int depth() const { return depth_; }
  int antiAliasing() const { return antiAliasing_; }

  // Asks for the GPU side; the renderer builds it when it next draws (or at
  // once when a GL hook is installed). Returns IsCreated().
  bool Create();
  // Frees the GPU side; Create() or the next use makes it again.
  void Release();
  bool IsCreated() const { return created_; }
  // Resizes; the contents are lost and the GPU side is remade on next use.
  void SetSize(int width, int height);

  // Installed by the GL layer (TextureInternal::SetRenderTextureHook): makes
  // (true) or frees (false) the GPU side of a render texture, returning
  // whether it exists afterwards.
  using GpuHook = bool (*)(RenderTexture& texture, bool create);

 private:
  friend struct TextureInternal;
  static void SetGpuHook(GpuHook hook);
  int depth_ = 24;
  int antiAliasing_ = 1;
  bool created_ = false;
};

}  // namespace engine
