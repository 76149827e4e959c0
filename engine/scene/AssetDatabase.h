#pragma once
// AssetDatabase: loads assets by path under the assets folder and caches them.
//
// Each asset type registers a loader once (see RegisterLoader); the scene
// loader asks for an asset of the type a field wants. Paths are relative to
// the assets folder ("materials/Wall.json", "meshes/Arch.obj"); built-in
// assets use the "builtin:" prefix ("builtin:Cube"). A missing or unreadable
// asset gives an error line naming the file and yields nullptr (the line
// comes once: later asks for it yield nullptr without reading it again).
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>

#include "engine/scene/Asset.h"

namespace engine {

class AssetDatabase {
 public:
  // Reads the file at `fullPath` (or builds a built-in asset for "builtin:X")
  // and returns the asset, or nullptr after logging why.
  using Loader = std::function<std::shared_ptr<Asset>(const std::string& relPath, const std::string& fullPath)>;

  explicit AssetDatabase(std::string root);
  // The database of the current runtime (created on first use).
  static AssetDatabase& Current();

  const std::string& root() const { return root_; }
  // The file of `relPath` under the root; "builtin:" names pass through.
  // Empty for a path that is not confined to the root (see Confined).
  std::string FullPath(const std::string& relPath) const;
  // Whether `relPath` names a place inside the assets folder: not absolute,
  // no ".." that climbs above the root, and no link on the way that leads
  // out of it. `why` says what is wrong otherwise. Paths written in content
  // (scenes, templates, materials, fonts) and scene names from the command
  // line all go through here, so no file elsewhere on the disk opens as an
  // asset.
  bool Confined(const std::string& relPath, std::string* why = nullptr) const;

  static void RegisterLoader(std::type_index type, Loader loader);
  template <class T>
  static void RegisterLoader(Loader loader) {
    RegisterLoader(typeid(T), std::move(loader));
  }

  std::shared_ptr<Asset> Load(const std::string& relPath, std::type_index type);
  template <class T>
  std::shared_ptr<T> Load(const std::string& relPath) {
    return std::dynamic_pointer_cast<T>(Load(relPath, typeid(T)));
  }
  // Puts an asset made in code into the cache under `relPath`.
  void Add(const std::string& relPath, std::shared_ptr<Asset> asset);
  void Clear() {
    cache_.clear();
    failed_.clear();
  }
  // Assets in the cache, and those of them something besides the cache still
  // holds (a long run checks both come back after every scene change).
  size_t CachedCount() const { return cache_.size(); }
  size_t HeldCount() const;

 private:
  static std::map<std::type_index, Loader>& Loaders();
  std::string root_;
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<Asset>> cache_;
  // Loads that failed: a bad file is read and reported once, not again for
  // every object that names it.
  std::set<std::pair<std::string, std::type_index>> failed_;
};

}  // namespace engine
