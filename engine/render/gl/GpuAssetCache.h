#pragma once
// GpuAssetCache: the GPU copies of scene assets (meshes, textures, render
// textures) for the forward renderer. See GlError.h for the GL layer's
// banner.
//
// Copies live in each asset's GpuSlot (GpuResource.h) and are made on first
// use; a mesh or texture is uploaded again when its version() has moved on
// since the last upload. An asset that outlives the GL context frees its
// copy without GL calls (the context took the objects with it). Main thread,
// with the context current.
#include <vector>

namespace engine {
class Mesh;
class Texture;
class RenderTexture;
}  // namespace engine

namespace engine::gl {

class GpuMesh;
class RenderTexture;

class GpuAssetCache {
 public:
  GpuAssetCache() = default;
  ~GpuAssetCache();
  GpuAssetCache(const GpuAssetCache&) = delete;
  GpuAssetCache& operator=(const GpuAssetCache&) = delete;

  // The GPU copy of `mesh`; with `vertexColors` (an additional vertex
  // stream of the same vertex count) its colours replace the mesh's. The
  // combined copy is kept in the stream's slot. nullptr for a mesh without
  // triangles or with broken arrays (warned once per version).
  const GpuMesh* MeshFor(Mesh& mesh, Mesh* vertexColors = nullptr);

  // GL name of a texture's colour image (a RenderTexture's resolved colour
  // texture); 0 when it cannot be made.
  unsigned TextureFor(Texture& texture);
  // The framebuffer side of a render texture, made (or remade after a
  // resize) on demand; nullptr when the driver refuses.
  RenderTexture* TargetFor(engine::RenderTexture& texture);
  // Makes `texture`'s framebuffer side the window's back buffer (see
  // RenderTexture::CreateWindowTarget), kept so through resizes until the
  // texture is released.
  RenderTexture* WindowTargetFor(engine::RenderTexture& texture);

  // A 1x1 opaque white texture for samplers a material leaves unset.
  unsigned WhiteTexture();

  // The hook engine::RenderTexture::Create/Release call (installed by the
  // renderer while it lives).
  static bool RenderTextureHook(engine::RenderTexture& texture, bool create);

  // Whether a GL context is current on this thread.
  static bool ContextCurrent();

 private:
  unsigned white_ = 0;
};

}  // namespace engine::gl
