#pragma once
// TextAsset: the text of a data file (recorded solutions, JSON tables, plain
// text), loaded through the AssetDatabase or Resources::Load<TextAsset>.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Asset.h"

namespace engine {

class TextAsset final : public Asset {
 public:
  explicit TextAsset(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  // Parses the text as JSON; false with an error line naming the file, the
  // line and the column when it is not valid JSON.
  bool ParseJson(nlohmann::json& out) const;

 private:
  // The engine's side: engine/scene/internal/TextAssetInternal.h.
  friend struct TextAssetInternal;
  static void RegisterLoader();
  std::string text_;
};

}  // namespace engine
