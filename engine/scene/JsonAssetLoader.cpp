#include "engine/scene/JsonAssetLoader.h"

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace engine {

LoadError JsonAssetLoader::ReadText(const std::string& relPath, const std::string& fullPath, std::string& text) {
  LoadError error = JsonText::ReadFile(fullPath, text);
  error.file = relPath;
  // The relative name alone would not say where the game looked.
  if (error.kind == LoadError::Kind::Missing) error.reason = "no such file (" + fullPath + ")";
  return error;
}

void JsonAssetLoader::Report(const char* module, const LoadError& error) {
  Log::Error(std::string(module) + ": " + error.Text());
}

}  // namespace engine
