/*
 * Registers with the AssetDatabase a loader that parses a JSON file into a Template and records
 * its size and name; a document that cannot be read yields null.
 */
#include "engine/scene/Template.h"

#include <filesystem>

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneFileLog.h"
#include "engine/scene/internal/TemplateInternal.h"

namespace engine {

Template::Template(nlohmann::json root, std::string label) : root_(std::move(root)), label_(std::move(label)) {}

void Template::RegisterLoader() {
  // The initializer of a function static runs once, so a repeated call does not register a second
  // loader.
  static const bool registered = [] {
    AssetDatabase::RegisterLoader<Template>(
        [](const std::string& rel, const std::string& full) -> std::shared_ptr<Asset> {
          SceneFileLog log(SceneFileLog::LabelFor("template", full, AssetDatabase::Current().root()));
          nlohmann::json doc;
          if (!log.ReadDocument(full, doc)) return nullptr;
          auto t = std::make_shared<Template>(std::move(doc), log.label());
          std::error_code ec;
          const std::uintmax_t size = std::filesystem::file_size(full, ec);
          // A size that cannot be read counts as 0 and does not fail the load.
          TemplateInternal::SetBytes(*t, ec ? 0 : static_cast<size_t>(size));
          t->set_name(std::filesystem::path(rel).stem().string());
          return t;
        });
    return true;
  }();
  (void)registered;
}

}  // namespace engine
