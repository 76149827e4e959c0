#pragma once
// AssetDatabase: loads assets by path under the assets folder and caches them.
//
// Each asset type registers a loader once (see RegisterLoader); the scene
// loader asks for an asset of the type a field wants. Paths are relative to
// the assets folder ("materials/Wall.json", "meshes/Arch.obj"); built-in
// assets use the "builtin:" prefix ("builtin:Cube") and come only from the
// kinds that have some (RegisterBuiltins): such a name never opens a file.
// A missing or unreadable asset gives an error line naming the file and
// yields nullptr (the line comes once: later asks for it yield nullptr
// without reading it again).
//
// The cache is keyed by the place a path leads to inside the assets folder,
// links followed, so "textures/b.png", "textures/./b.png" and
// "sounds/../textures/b.png" are one asset, read once. The decoded content
// of the cached assets (pixels, sound samples; Asset::DecodedBytes) takes at
// most kMaxDecodedBytes: past it, assets nothing else holds any more leave
// the cache, and when that is not enough the new one is refused with a line.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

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
  // The file of `relPath` under the root. Empty for a "builtin:" name (no
  // file is ever opened for one) and for a path that is not confined to the
  // root (see Confined).
  std::string FullPath(const std::string& relPath) const;
  // Whether `relPath` names a place inside the assets folder: not absolute,
  // no ".." that climbs above the root, and no link on the way that leads
  // out of it. `why` says what is wrong otherwise. Paths written in content
  // (scenes, templates, materials, fonts) and scene names from the command
  // line all go through here, so no file elsewhere on the disk opens as an
  // asset.
  bool Confined(const std::string& relPath, std::string* why = nullptr) const;

  // The shipped game decodes about 146 MiB of sound and 64 KiB of pixels
  // over all its rooms; one PNG may decode to 256 MiB (8192 x 8192).
  static constexpr size_t kMaxDecodedBytes = size_t{1} << 30;

  static void RegisterLoader(std::type_index type, Loader loader);
  template <class T>
  static void RegisterLoader(Loader loader) {
    RegisterLoader(typeid(T), std::move(loader));
  }
  // The loader of a kind's "builtin:" names (meshes, fonts); it is called
  // with the name and an empty full path. Kinds without one refuse them.
  static void RegisterBuiltins(std::type_index type, Loader loader);
  template <class T>
  static void RegisterBuiltins(Loader loader) {
    RegisterBuiltins(typeid(T), std::move(loader));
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
    keys_.clear();
    decodedBytes_ = 0;
  }
  // The cache's key for `relPath`: a built-in name as it is, else the
  // path inside the assets folder it leads to; empty when it leads out.
  std::string Key(const std::string& relPath) const;
  // Decoded bytes the cached assets take now.
  size_t DecodedBytesCached() const { return decodedBytes_; }
  // Assets in the cache, and those of them something besides the cache still
  // holds (a long run checks both come back after every scene change).
  size_t CachedCount() const { return cache_.size(); }
  size_t HeldCount() const;
  // The paths of those held assets, in the cache's order (a long run names
  // what it finds held).
  std::vector<std::string> HeldPaths() const;

 private:
  static std::map<std::type_index, Loader>& Loaders();
  static std::map<std::type_index, Loader>& BuiltinLoaders();
  // Confinement and the key in one walk: `key` (when given) receives the
  // path inside the root.
  bool Resolve(const std::string& relPath, std::string* key, std::string* why) const;
  // Makes room for `bytes` more decoded bytes, dropping cached assets held
  // by nothing else; false when that is not enough.
  bool MakeRoom(size_t bytes);
  std::string root_;
  // Spellings already resolved, to their keys.
  mutable std::map<std::string, std::string> keys_;
  size_t decodedBytes_ = 0;
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<Asset>> cache_;
  // Loads that failed: a bad file is read and reported once, not again for
  // every object that names it.
  std::set<std::pair<std::string, std::type_index>> failed_;
};

}  // namespace engine
