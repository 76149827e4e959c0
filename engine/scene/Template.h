#pragma once
// Template: an object tree kept as parsed JSON, in the same object format as
// the objects of a scene file (docs/scene-format.md). Built into a scene by
// Resources::Instantiate, or placed in a scene file with {"template": ...}.
// Loaded through the AssetDatabase like any asset ("resources/Foo.json");
// a file that is not valid JSON gives an error line and no asset.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Asset.h"

namespace engine {

class Template final : public Asset {
 public:
  // `label` names the file in error lines ("template assets/resources/X.json").
  Template(nlohmann::json root, std::string label);

  // The root object record.
  const nlohmann::json& root() const { return root_; }
  const std::string& label() const { return label_; }
  // The size of the file it was read from (0 for one made in code); a load
  // counts it once for every placement (SceneBuilder::kMaxTemplateBytes).
  size_t bytes() const { return bytes_; }

 private:
  // The engine's side: engine/scene/internal/TemplateInternal.h.
  friend struct TemplateInternal;
  static void RegisterLoader();
  nlohmann::json root_;
  std::string label_;
  size_t bytes_ = 0;
};

}  // namespace engine
