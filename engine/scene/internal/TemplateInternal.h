#pragma once
// TemplateInternal: the engine's side of a Template (its loader). Not for
// game code.
#include <cstddef>

#include "engine/scene/Template.h"

namespace engine {

struct TemplateInternal {
  // Registers the loader with the AssetDatabase; safe to call many times.
  static void RegisterLoader() { Template::RegisterLoader(); }
  static void SetBytes(Template& t, size_t bytes) { t.bytes_ = bytes; }
};

}  // namespace engine
