#pragma once
// GpuResource and GpuSlot: where the GL layer keeps its copy of an asset.
//
// Meshes and textures live in memory; the renderer uploads them on first use
// and again whenever the asset's change counter has moved on. It derives its
// own record from GpuResource (buffers, texture names) and parks it in the
// asset's GpuSlot. Copying an asset copies an empty slot: the copy gets its
// own upload. Main thread only, like the GL context.
#include <cstdint>
#include <memory>

namespace engine {

struct GpuResource {
  virtual ~GpuResource() = default;
  // The asset's change counter at the last upload.
  uint64_t uploadedVersion = 0;
};

class GpuSlot {
 public:
  GpuSlot() = default;
  GpuSlot(const GpuSlot&) {}
  GpuSlot& operator=(const GpuSlot&) {
    resource_.reset();
    return *this;
  }
  GpuSlot(GpuSlot&&) noexcept = default;
  GpuSlot& operator=(GpuSlot&&) noexcept = default;

  GpuResource* Get() const { return resource_.get(); }
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(resource_.get());
  }
  void Set(std::unique_ptr<GpuResource> r) { resource_ = std::move(r); }
  void Reset() { resource_.reset(); }

 private:
  std::unique_ptr<GpuResource> resource_;
};

}  // namespace engine
