#pragma once
// TextAssetInternal: the engine's side of a TextAsset (its loader). Not for
// game code.
#include "engine/scene/TextAsset.h"

namespace engine {

struct TextAssetInternal {
  // Registers the loader with the AssetDatabase; safe to call many times.
  static void RegisterLoader() { TextAsset::RegisterLoader(); }
};

}  // namespace engine
