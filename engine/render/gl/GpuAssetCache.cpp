/*
 * Keeps GPU copies in step with scene assets: a lookup finds the resource in the asset's slot,
 * compares what was uploaded with what the asset holds now, and uploads only when they differ.
 * Meshes and textures are compared by version, render targets by size. The copies belong to the
 * assets; the cache's own GL object is the white texture. A render texture asked for as a texture
 * goes through the target path and is resolved first.
 */
#include "engine/render/gl/GpuAssetCache.h"

#include <SDL.h>
#include "engine/render/gl/GlApi.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/Texture2D.h"
#include "engine/render/internal/MeshInternal.h"
#include "engine/render/internal/TextureInternal.h"

namespace engine::gl {

namespace {

// Owners of GL objects parked in asset slots. When the context is gone by
// the time the asset dies, the wrapper is leaked on purpose: deleting the
// names would call GL without a context, and the driver freed them already.
template <class T>
struct GlOwned : GpuResource {
  std::unique_ptr<T> object = std::make_unique<T>();
  ~GlOwned() override {
    if (!GpuAssetCache::ContextCurrent()) (void)object.release();
  }
};

struct MeshResource : GlOwned<GpuMesh> {
  // For a combined copy kept in a vertex stream's slot: the main mesh and its
  // version at the upload (uploadedVersion holds the stream's).
  const Mesh* base = nullptr;
  uint64_t baseVersion = 0;
  bool refused = false;  // this version was refused; warned once
};
using TextureResource = GlOwned<Texture2D>;
using TargetResource = GlOwned<RenderTexture>;

// The render texture's GPU side, made empty on first use.
TargetResource& TargetResourceOf(engine::RenderTexture& texture) {
  auto* r = TextureInternal::Gpu(texture).As<TargetResource>();
  if (!r) {
    auto made = std::make_unique<TargetResource>();
    r = made.get();
    TextureInternal::Gpu(texture).Set(std::move(made));
  }
  return *r;
}

// Normals and uvs whose count differs from the vertex count are left out, so GpuMesh fills in its
// defaults instead of refusing the mesh. Colours come from the stream if they fit, else from the
// mesh, else stay empty: with 4 vertices, a stream of 3 colours is passed over for the mesh's 4.
MeshArrays ArraysOf(const Mesh& mesh, const Mesh* colors) {
  MeshArrays a;
  const size_t n = mesh.vertices().size();
  a.positions = mesh.vertices();
  if (mesh.normals().size() == n) a.normals = mesh.normals();
  if (mesh.uv().size() == n) a.uvs = mesh.uv();
  const std::vector<Color32>& c = colors && colors->colors32().size() == n ? colors->colors32() : mesh.colors32();
  if (c.size() == n) {
    a.colors.reserve(n);
    for (const Color32& k : c) a.colors.emplace_back(k.r, k.g, k.b, k.a);
  }
  a.indices.assign(mesh.triangles().begin(), mesh.triangles().end());
  return a;
}

}  // namespace

GpuAssetCache::~GpuAssetCache() {
  if (white_ != 0 && ContextCurrent()) glDeleteTextures(1, &white_);
}

bool GpuAssetCache::ContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }

const GpuMesh* GpuAssetCache::MeshFor(Mesh& mesh, Mesh* vertexColors) {
  if (vertexColors == &mesh) vertexColors = nullptr;
  GpuSlot& slot = vertexColors ? MeshInternal::Gpu(*vertexColors) : MeshInternal::Gpu(mesh);
  auto* r = slot.As<MeshResource>();
  const uint64_t version = vertexColors ? vertexColors->version() : mesh.version();
  // One slot can hold a mesh's plain copy or a combined copy made while it served as a stream;
  // `base` tells them apart. A mesh used both ways, or a stream shared by two meshes, is uploaded
  // again at each switch.
  if (r && r->uploadedVersion == version && r->base == (vertexColors ? &mesh : nullptr) &&
      r->baseVersion == mesh.version())
    return r->refused ? nullptr : r->object.get();
  if (!r) {
    auto made = std::make_unique<MeshResource>();
    r = made.get();
    slot.Set(std::move(made));
  }
  // Recorded ahead of the upload so that a refusal counts as this version's result: later calls
  // return nullptr from the check above, without another attempt or warning, until a version
  // moves.
  r->uploadedVersion = version;
  r->base = vertexColors ? &mesh : nullptr;
  r->baseVersion = mesh.version();
  // A refused Upload keeps the object's older contents, so this flag is what stops a stale mesh
  // from being drawn.
  r->refused = mesh.triangles().empty() || !r->object->Upload(ArraysOf(mesh, vertexColors));
  if (r->refused && !mesh.triangles().empty())
    Log::Warning("ForwardRenderer: mesh `" + mesh.name() + "` cannot be uploaded; it is not drawn.");
  return r->refused ? nullptr : r->object.get();
}

unsigned GpuAssetCache::TextureFor(Texture& texture) {
  if (auto* rt = dynamic_cast<engine::RenderTexture*>(&texture)) {
    RenderTexture* target = TargetFor(*rt);
    if (!target) return 0;
    target->Resolve();
    return target->ColorTexture();
  }
  auto* r = TextureInternal::Gpu(texture).As<TextureResource>();
  if (r && r->uploadedVersion == texture.version()) return r->object->Id();
  if (!r) {
    auto made = std::make_unique<TextureResource>();
    r = made.get();
    TextureInternal::Gpu(texture).Set(std::move(made));
  }
  r->uploadedVersion = texture.version();
  if (texture.width() <= 0 || texture.height() <= 0) return 0;
  r->object->Create(texture.width(), texture.height(), texture.pixels(),
                    texture.filterMode == FilterMode::Point ? TextureFilter::Nearest : TextureFilter::Linear,
                    texture.wrapMode == TextureWrapMode::Repeat ? TextureWrap::Repeat : TextureWrap::Clamp);
  return r->object->Id();
}

RenderTexture* GpuAssetCache::TargetFor(engine::RenderTexture& texture) {
  TargetResource* r = &TargetResourceOf(texture);
  if (r->object->IsValid() && r->object->Width() == texture.width() && r->object->Height() == texture.height())
    return r->object.get();
  // A window target is remade by the call that first made it, which keeps it the window's through
  // a resize.
  if (r->object->IsWindow())
    return r->object->CreateWindowTarget(texture.width(), texture.height()) ? r->object.get() : nullptr;
  if (!r->object->Create(texture.width(), texture.height(), texture.antiAliasing(), texture.depth() > 0))
    return nullptr;
  // Create is not told the filter mode, so point filtering is set on the finished texture, again
  // after each remake.
  if (texture.filterMode == FilterMode::Point) {
    glBindTexture(GL_TEXTURE_2D, r->object->ColorTexture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  r->uploadedVersion = texture.version();
  return r->object.get();
}

RenderTexture* GpuAssetCache::WindowTargetFor(engine::RenderTexture& texture) {
  TargetResource& r = TargetResourceOf(texture);
  if (r.object->IsWindow()) return TargetFor(texture);
  return r.object->CreateWindowTarget(texture.width(), texture.height()) ? r.object.get() : nullptr;
}

bool GpuAssetCache::RenderTextureHook(engine::RenderTexture& texture, bool create) {
  if (!create) {
    TextureInternal::Gpu(texture).Reset();
    return false;
  }
  if (!ContextCurrent()) return true;  // made on first use
  // A throwaway cache will do: TargetFor keeps its result in the texture's slot and uses no
  // member, and `none` dies with white_ at 0, so it deletes nothing.
  GpuAssetCache none;
  return none.TargetFor(texture) != nullptr;
}

unsigned GpuAssetCache::WhiteTexture() {
  if (white_ == 0) {
    const uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // GL's default minifying filter reads mipmaps; with only level 0 present the texture would be
    // incomplete, so a filter without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return white_;
}

}  // namespace engine::gl
