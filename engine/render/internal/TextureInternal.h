#pragma once
// TextureInternal: the renderer's side of textures and render textures: the
// GPU slot of each, and the GL layer's hook that makes a render texture's
// framebuffer. Not for game code.
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace engine {

struct TextureInternal {
  static GpuSlot& Gpu(Texture& t) { return t.gpu_; }
  // nullptr removes it.
  static void SetRenderTextureHook(RenderTexture::GpuHook hook) { RenderTexture::SetGpuHook(hook); }
};

}  // namespace engine
