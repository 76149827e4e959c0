/*
 * Forwards the static drawing calls to callbacks held in a service of the current runtime, so the
 * backend and the culling switch belong to that runtime. Each call looks the service up afresh and
 * does nothing when there is none or its callback is empty.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Runtime.h"

namespace engine {
namespace {

// The renderer's backend and the culling switch live with the runtime.
struct GraphicsBackend {
  Graphics::Backend backend;
  bool invertCulling = false;
};

// Null until SetBackend or SetInvertCulling has added the service. After the latter alone the
// callbacks are still empty, so callers test both.
const Graphics::Backend* Current() {
  GraphicsBackend* b = Runtime::CurrentService<GraphicsBackend>();
  return b ? &b->backend : nullptr;
}

}  // namespace

void Graphics::SetInvertCulling(bool invert) {
  if (Runtime* rt = Runtime::Current()) rt->ServiceOrAdd<GraphicsBackend>().invertCulling = invert;
}
bool Graphics::invertCulling() {
  GraphicsBackend* b = Runtime::CurrentService<GraphicsBackend>();
  return b && b->invertCulling;
}

void Graphics::Blit(RenderTexture* source, RenderTexture* destination, Material& material, int pass) {
  if (const Backend* b = Current(); b && b->blit) b->blit(source, destination, &material, pass);
}

void Graphics::Blit(RenderTexture* source, RenderTexture* destination) {
  if (const Backend* b = Current(); b && b->blit) b->blit(source, destination, nullptr, 0);
}

void Graphics::ClearRenderTarget(RenderTexture* destination, const Color& color) {
  if (const Backend* b = Current(); b && b->clear) b->clear(destination, color);
}

void Graphics::SetBackend(Backend backend) {
  Runtime* rt = Runtime::Current();
  if (!rt) return;
  // Replaces the callbacks only; a culling switch set earlier stays.
  rt->ServiceOrAdd<GraphicsBackend>().backend = std::move(backend);
}

}  // namespace engine
