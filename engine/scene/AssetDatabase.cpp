#include "engine/scene/AssetDatabase.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

AssetDatabase::AssetDatabase(std::string root) : root_(std::move(root)) {}

AssetDatabase& AssetDatabase::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    static AssetDatabase fallback(QUINDLE_SOURCE_DIR "/assets");
    return fallback;
  }
  if (auto* db = rt->Service<AssetDatabase>()) return *db;
  return *rt->SetService(std::make_unique<AssetDatabase>(rt->assetsRoot()));
}

std::map<std::type_index, AssetDatabase::Loader>& AssetDatabase::Loaders() {
  static std::map<std::type_index, Loader> loaders;
  return loaders;
}

void AssetDatabase::RegisterLoader(std::type_index type, Loader loader) { Loaders()[type] = std::move(loader); }

std::string AssetDatabase::FullPath(const std::string& relPath) const {
  if (relPath.rfind("builtin:", 0) == 0 || (!relPath.empty() && relPath[0] == '/')) return relPath;
  return root_ + "/" + relPath;
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& relPath, std::type_index type) {
  auto key = std::make_pair(relPath, type);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  auto lit = Loaders().find(type);
  if (lit == Loaders().end()) {
    Log::Error("assets: " + relPath + ": no loader for this kind of asset");
    return nullptr;
  }
  std::shared_ptr<Asset> a = lit->second(relPath, FullPath(relPath));
  if (a) {
    a->SetPathInternal(relPath);
    cache_[key] = a;
  }
  return a;
}

void AssetDatabase::Add(const std::string& relPath, std::shared_ptr<Asset> asset) {
  if (!asset) return;
  asset->SetPathInternal(relPath);
  cache_[{relPath, typeid(*asset)}] = asset;
}

}  // namespace engine
