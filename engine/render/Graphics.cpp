#include "engine/render/Graphics.h"

namespace engine {
namespace {
Graphics::Backend& Current() {
  static Graphics::Backend backend;
  return backend;
}
bool g_invertCulling = false;
}  // namespace

void Graphics::SetInvertCulling(bool invert) { g_invertCulling = invert; }
bool Graphics::invertCulling() { return g_invertCulling; }

void Graphics::Blit(RenderTexture* source, RenderTexture* destination, Material& material, int pass) {
  if (Current().blit) Current().blit(source, destination, &material, pass);
}

void Graphics::Blit(RenderTexture* source, RenderTexture* destination) {
  if (Current().blit) Current().blit(source, destination, nullptr, 0);
}

void Graphics::ClearRenderTarget(RenderTexture* destination, const Color& color) {
  if (Current().clear) Current().clear(destination, color);
}

void Graphics::SetBackendInternal(Backend backend) { Current() = std::move(backend); }

}  // namespace engine
