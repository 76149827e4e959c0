#pragma once
// Asset: the base of shared, file-backed content (materials, meshes, shaders,
// textures, sound clips, templates, data files). Assets are held by
// std::shared_ptr; the AssetDatabase caches them by path, so two references
// to the same path share one object.
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class Asset {
 public:
  virtual ~Asset() = default;
  // The asset's name ("Plane", "RoomWall").
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  // Path relative to the assets folder ("materials/Wall.json"); empty for
  // assets made at run time.
  const std::string& path() const { return path_; }
  // Bytes of memory its decoded content takes (pixels, sound samples), for
  // the AssetDatabase's budget; 0 for the kinds it does not count.
  virtual size_t DecodedBytes() const { return 0; }

 private:
  friend struct AssetInternal;  // the asset database names what it loads

 protected:
  std::string name_;
  std::string path_;
};

}  // namespace engine
