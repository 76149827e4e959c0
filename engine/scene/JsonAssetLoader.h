#pragma once
// JsonAssetLoader: the asset database's loader for kinds kept as JSON text
// (materials, shaders). It reads the file through JsonText::ReadFile, hands
// the text to the kind's Parse, and on any failure writes the one error line
// "<Module>: <file>: <what is wrong>" and yields nullptr, so every JSON kind
// reports a missing, oversized or broken file the same way.
#include <memory>
#include <string>

#include "engine/core/LoadError.h"
#include "engine/scene/AssetDatabase.h"

namespace engine {

class JsonAssetLoader {
 public:
  template <class T>
  using ParseFn = std::shared_ptr<T> (*)(const std::string& text, const std::string& origin, LoadError& error);

  // Registers the loader of T (call once, from a static initialiser);
  // `module` prefixes its log lines ("Material").
  template <class T>
  static bool Register(const char* module, ParseFn<T> parse) {
    AssetDatabase::RegisterLoader<T>([module, parse](const std::string& relPath, const std::string& fullPath) {
      std::string text;
      LoadError error = ReadText(relPath, fullPath, text);
      std::shared_ptr<T> asset;
      if (error.ok()) asset = parse(text, relPath, error);
      if (!asset) Report(module, error);
      return std::shared_ptr<Asset>(std::move(asset));
    });
    return true;
  }

 private:
  // The file's text; the error names the file by `relPath`.
  static LoadError ReadText(const std::string& relPath, const std::string& fullPath, std::string& text);
  static void Report(const char* module, const LoadError& error);
};

}  // namespace engine
