/*
 * Loads a file's text into a TextAsset and leaves JSON parsing to ParseJson, which parses afresh
 * on each call.
 */
#include "engine/scene/TextAsset.h"

#include <filesystem>

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneFileLog.h"

namespace engine {

bool TextAsset::ParseJson(nlohmann::json& out) const {
  // An asset without a path goes by its name in error lines.
  SceneFileLog log("data " + (path_.empty() ? name_ : "assets/" + path_));
  return log.ParseDocument(text_, out);
}

void TextAsset::RegisterLoader() {
  // Initialized once, so repeated calls register one loader.
  static const bool registered = [] {
    AssetDatabase::RegisterLoader<TextAsset>(
        [](const std::string& rel, const std::string& full) -> std::shared_ptr<Asset> {
          std::string text, why;
          if (!SceneFileLog::ReadText(full, text, &why)) {
            SceneFileLog(SceneFileLog::LabelFor("data", full, AssetDatabase::Current().root())).FileError(why);
            return nullptr;
          }
          auto t = std::make_shared<TextAsset>(std::move(text));
          t->set_name(std::filesystem::path(rel).stem().string());
          return t;
        });
    return true;
  }();
  (void)registered;
}

}  // namespace engine
