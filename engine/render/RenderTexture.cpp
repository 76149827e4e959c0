#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {
RenderTexture::GpuHook g_hook = nullptr;
}

void RenderTexture::SetGpuHookInternal(GpuHook hook) { g_hook = hook; }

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
  created_ = g_hook ? g_hook(*this, true) : true;
  return created_;
}

void RenderTexture::Release() {
  if (g_hook) g_hook(*this, false);
  gpuInternal.Reset();
  created_ = false;
}

void RenderTexture::SetSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  const bool wasCreated = created_;
  Release();
  width_ = width;
  height_ = height;
  ++version_;
  if (wasCreated) Create();
}

}  // namespace engine
