/*
 * Turns a relative path and a type into one shared asset. Load reduces the path to a key through
 * Key and Resolve, answers from the cache or the set of failures, and otherwise runs the loader
 * registered for the type and fits the result into the memory budget with MakeRoom. The cache, the
 * failures and the byte count change together, so code that adds or drops a cached asset must also
 * adjust decodedBytes_. Loader tables are static and shared by all databases, while caches belong
 * to one instance.
 */
#include "engine/scene/AssetDatabase.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/internal/AssetInternal.h"

namespace engine {

AssetDatabase::AssetDatabase(std::string root) : root_(std::move(root)) {}

AssetDatabase& AssetDatabase::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    // Without a runtime, callers share one database that lives until the program ends, so its
    // cache is not tied to any runtime.
    static AssetDatabase fallback(QUINDLE_SOURCE_DIR "/assets");
    return fallback;
  }
  if (auto* db = rt->Service<AssetDatabase>()) return *db;
  return *rt->SetService(std::make_unique<AssetDatabase>(rt->assetsRoot()));
}

std::map<std::type_index, AssetDatabase::Loader>& AssetDatabase::Loaders() {
  // A function-local static is built on first use, so loaders can be registered during static
  // initialisation whatever order the source files initialise in.
  static std::map<std::type_index, Loader> loaders;
  return loaders;
}

void AssetDatabase::RegisterLoader(std::type_index type, Loader loader) { Loaders()[type] = std::move(loader); }

std::map<std::type_index, AssetDatabase::Loader>& AssetDatabase::BuiltinLoaders() {
  static std::map<std::type_index, Loader> loaders;
  return loaders;
}

void AssetDatabase::RegisterBuiltins(std::type_index type, Loader loader) {
  BuiltinLoaders()[type] = std::move(loader);
}

bool AssetDatabase::Resolve(const std::string& relPath, std::string* key, std::string* why) const {
  namespace fs = std::filesystem;
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (relPath.rfind("builtin:", 0) == 0) {
    if (key) *key = relPath;
    return true;
  }
  const fs::path rel(relPath);
  if (relPath.empty()) return refuse("the path is empty");
  if (rel.is_absolute() || rel.has_root_name() || relPath[0] == '/') return refuse("an absolute path");
  int depth = 0;
  // Normalising first folds inner ".." parts, so "a/../b.png" is just "b.png" and passes, while
  // "a/../../b.png" becomes "../b.png" and takes depth to -1 at its first part.
  for (const fs::path& part : rel.lexically_normal()) {
    if (part == "..") --depth;
    else if (part != "." && !part.empty()) ++depth;
    if (depth < 0) return refuse("the path climbs out of the assets folder");
  }
  // This key comes from the spelling alone. It stands when the real places cannot be worked out
  // below, and is otherwise replaced by the one with links followed.
  if (key) *key = rel.lexically_normal().generic_string();
  // A link inside the folder may still lead out: compare the real places.
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(root_), ec);
  if (ec) return true;  // no such root: nothing can be opened there anyway
  const fs::path full = fs::weakly_canonical(fs::path(root_) / rel, ec);
  if (ec) return true;
  // Compares whole path parts, not characters, so a root /g/assets does not match /g/assets2. For
  // /g/assets/textures/b.png, r reaches the root's end and f stands at "textures", which makes the
  // key "textures/b.png".
  const auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (r != root.end()) return refuse("a link on the way leads out of the assets folder");
  if (key) {
    fs::path inside;
    for (auto it = f; it != full.end(); ++it)
      if (!it->empty()) inside /= *it;
    *key = inside.generic_string();
  }
  return true;
}

bool AssetDatabase::Confined(const std::string& relPath, std::string* why) const {
  return Resolve(relPath, nullptr, why);
}

std::string AssetDatabase::Key(const std::string& relPath) const {
  if (auto it = keys_.find(relPath); it != keys_.end()) return it->second;
  std::string key;
  if (!Resolve(relPath, &key, nullptr)) return std::string();
  // Only accepted paths are remembered, and they keep their key until Clear, even if a link on
  // disk changes meanwhile. A refused path is resolved afresh each time.
  keys_[relPath] = key;
  return key;
}

std::string AssetDatabase::FullPath(const std::string& relPath) const {
  if (relPath.rfind("builtin:", 0) == 0) return std::string();
  if (!Confined(relPath)) return std::string();
  return root_ + "/" + relPath;
}

bool AssetDatabase::MakeRoom(size_t bytes) {
  // Checked first so that an asset too big for the whole budget does not empty the cache for
  // nothing.
  if (bytes > kMaxDecodedBytes) return false;
  if (decodedBytes_ + bytes <= kMaxDecodedBytes) return true;
  // Count again (a texture's pixels may have changed since it was cached),
  // then let go of what nothing else holds.
  decodedBytes_ = 0;
  for (const auto& [key, asset] : cache_)
    if (asset) decodedBytes_ += asset->DecodedBytes();
  for (auto it = cache_.begin(); it != cache_.end() && decodedBytes_ + bytes > kMaxDecodedBytes;) {
    // A use count of 1 means only the cache holds the asset. Assets of 0 decoded bytes stay, since
    // dropping them frees nothing from the budget. With 900 MiB cached and 200 MiB wanted,
    // dropping goes on until at most 824 MiB remain.
    if (it->second && it->second.use_count() == 1 && it->second->DecodedBytes() > 0) {
      // The std::min keeps the unsigned count from wrapping below zero.
      decodedBytes_ -= std::min(decodedBytes_, it->second->DecodedBytes());
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
  return decodedBytes_ + bytes <= kMaxDecodedBytes;
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& relPath, std::type_index type) {
  const bool builtin = relPath.rfind("builtin:", 0) == 0;
  std::string why;
  const std::string name = Key(relPath);
  if (name.empty()) {
    // A refused path has no key, so the failure is filed under the spelling itself. insert reports
    // true only the first time, which keeps the log to one line per spelling and type.
    auto refused = std::make_pair(relPath, type);
    if (failed_.insert(refused).second) {
      Resolve(relPath, nullptr, &why);
      Log::Error("assets: " + relPath + ": refused (" + why + "); assets are read only from " + root_);
    }
    return nullptr;
  }
  auto key = std::make_pair(name, type);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  if (failed_.count(key)) return nullptr;
  const auto& loaders = builtin ? BuiltinLoaders() : Loaders();
  auto lit = loaders.find(type);
  if (lit == loaders.end()) {
    if (builtin && Loaders().count(type))
      Log::Error("assets: " + relPath + ": no built-in asset of that kind; a \"builtin:\" name opens no file");
    else Log::Error("assets: " + relPath + ": no loader for this kind of asset");
    failed_.insert(key);
    return nullptr;
  }
  std::shared_ptr<Asset> a = lit->second(relPath, builtin ? std::string() : root_ + "/" + name);
  // The new asset is not in the cache yet, so its bytes are passed in separately and it cannot be
  // dropped to make room for itself.
  if (a && !MakeRoom(a->DecodedBytes())) {
    Log::Error("assets: " + relPath + ": its " + std::to_string(a->DecodedBytes() >> 20) +
               " MiB decoded would pass the " + std::to_string(kMaxDecodedBytes >> 20) +
               " MiB the assets in use may take (pixels and sound samples); not loaded");
    a = nullptr;
  }
  if (a) {
    AssetInternal::SetPath(*a, name);
    decodedBytes_ += a->DecodedBytes();
    cache_[key] = a;
  } else {
    // Covers both a loader that returned nullptr and an asset over the budget. Either stays
    // refused, even if memory is freed later, until Clear or an Add under the same key.
    failed_.insert(key);
  }
  return a;
}

void AssetDatabase::Add(const std::string& relPath, std::shared_ptr<Asset> asset) {
  if (!asset) return;
  std::string name = Key(relPath);
  if (name.empty()) name = relPath;
  AssetInternal::SetPath(*asset, relPath);
  // The key uses the object's most derived type, so a Load asking for a base class does not find
  // it here.
  auto& slot = cache_[{name, typeid(*asset)}];
  // Takes the replaced asset's bytes off before the new ones are added, so a path added twice is
  // counted once.
  if (slot) decodedBytes_ -= std::min(decodedBytes_, slot->DecodedBytes());
  decodedBytes_ += asset->DecodedBytes();
  failed_.erase({name, typeid(*asset)});
  slot = std::move(asset);
}

std::vector<std::string> AssetDatabase::HeldPaths() const {
  std::vector<std::string> out;
  // The cache's own reference is one, so a count above 1 means an outside holder. A path cached
  // under two types can be listed twice.
  for (const auto& [key, asset] : cache_)
    if (asset && asset.use_count() > 1) out.push_back(key.first);
  return out;
}

size_t AssetDatabase::HeldCount() const {
  size_t held = 0;
  for (const auto& [key, asset] : cache_)
    if (asset && asset.use_count() > 1) ++held;
  return held;
}

}  // namespace engine
