/*
 * Holds a render texture's description and hands the making and freeing of its GPU side to a hook
 * kept as a service of the current runtime. With no hook, as in headless runs, Create() simply
 * marks the texture as created.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

// The GL layer's hook, installed in the runtime the renderer works for.
struct RenderTextureGpu {
  RenderTexture::GpuHook hook = nullptr;
};

RenderTexture::GpuHook Hook() {
  RenderTextureGpu* g = Runtime::CurrentService<RenderTextureGpu>();
  return g ? g->hook : nullptr;
}

}  // namespace

void RenderTexture::SetGpuHook(GpuHook hook) {
  Runtime* rt = Runtime::Current();
  // The hook lives in the runtime, so without one the call does nothing.
  if (!rt) return;
  rt->ServiceOrAdd<RenderTextureGpu>().hook = hook;
}

RenderTexture::RenderTexture(int width, int height, int depth, int antiAliasing) {
  if (width < 1 || height < 1) {
    Log::Warning("RenderTexture: size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is below 1 x 1; made 1 x 1 instead");
  }
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  depth_ = depth;
  antiAliasing_ = std::max(antiAliasing, 1);
}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Create() {
  GpuHook hook = Hook();
  created_ = hook ? hook(*this, true) : true;
  return created_;
}

void RenderTexture::Release() {
  if (GpuHook hook = Hook()) hook(*this, false);
  // Comes after the hook, which may still need the contents of the GPU slot to free them.
  gpu_.Reset();
  created_ = false;
}

void RenderTexture::SetSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Compared after clamping, so asking for 0 x 0 on a 1 x 1 texture changes nothing and keeps the
  // contents.
  if (width == width_ && height == height_) return;
  // Read before Release(), which clears created_. A texture that was not created stays that way
  // after resizing.
  const bool wasCreated = created_;
  Release();
  width_ = width;
  height_ = height;
  ++version_;
  if (wasCreated) Create();
}

}  // namespace engine
