#pragma once
// AssetInternal: the asset database naming what it loads. Not for game code.
#include <string>
#include <utility>

#include "engine/scene/Asset.h"

namespace engine {

struct AssetInternal {
  static void SetPath(Asset& a, std::string path) { a.path_ = std::move(path); }
};

}  // namespace engine
