#include "engine/scene/AssetDatabase.h"

#include <algorithm>
#include <filesystem>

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

bool AssetDatabase::Confined(const std::string& relPath, std::string* why) const {
  namespace fs = std::filesystem;
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (relPath.rfind("builtin:", 0) == 0) return true;
  const fs::path rel(relPath);
  if (relPath.empty()) return refuse("the path is empty");
  if (rel.is_absolute() || rel.has_root_name() || relPath[0] == '/') return refuse("an absolute path");
  int depth = 0;
  for (const fs::path& part : rel.lexically_normal()) {
    if (part == "..") --depth;
    else if (part != "." && !part.empty()) ++depth;
    if (depth < 0) return refuse("the path climbs out of the assets folder");
  }
#if defined(__EMSCRIPTEN__)
  // The browser's assets are the game's own bundle, unpacked into memory:
  // it holds no links (and its compressed files answer no link queries).
  return true;
#endif
  // A link inside the folder may still lead out: compare the real places.
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(root_), ec);
  if (ec) return true;  // no such root: nothing can be opened there anyway
  const fs::path full = fs::weakly_canonical(fs::path(root_) / rel, ec);
  if (ec) return true;
  const auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (r != root.end()) return refuse("a link on the way leads out of the assets folder");
  return true;
}

std::string AssetDatabase::FullPath(const std::string& relPath) const {
  if (relPath.rfind("builtin:", 0) == 0) return relPath;
  if (!Confined(relPath)) return std::string();
  return root_ + "/" + relPath;
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& relPath, std::type_index type) {
  auto key = std::make_pair(relPath, type);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  if (failed_.count(key)) return nullptr;
  auto lit = Loaders().find(type);
  if (lit == Loaders().end()) {
    Log::Error("assets: " + relPath + ": no loader for this kind of asset");
    failed_.insert(key);
    return nullptr;
  }
  std::string why;
  if (!Confined(relPath, &why)) {
    Log::Error("assets: " + relPath + ": refused (" + why + "); assets are read only from " + root_);
    failed_.insert(key);
    return nullptr;
  }
  std::shared_ptr<Asset> a = lit->second(relPath, FullPath(relPath));
  if (a) {
    a->SetPathInternal(relPath);
    cache_[key] = a;
  } else {
    failed_.insert(key);
  }
  return a;
}

void AssetDatabase::Add(const std::string& relPath, std::shared_ptr<Asset> asset) {
  if (!asset) return;
  asset->SetPathInternal(relPath);
  cache_[{relPath, typeid(*asset)}] = asset;
  failed_.erase({relPath, typeid(*asset)});
}

size_t AssetDatabase::HeldCount() const {
  size_t held = 0;
  for (const auto& [key, asset] : cache_)
    if (asset && asset.use_count() > 1) ++held;
  return held;
}

}  // namespace engine
