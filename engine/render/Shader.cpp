/*
 * Parses shader descriptions from JSON and finds shaders by name. Find() tries the shaders
 * registered from code first, then an index from shader name to file, and loads the file through
 * the AssetDatabase, for which Parse() is registered as the loader. The registry and the index are
 * static and outlive any one runtime; the index is kept per assets root. Parse() gives up at the
 * first error, filling in `error` and returning null, so no half-read shader gets out.
 */
#include "engine/render/Shader.h"

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/JsonFieldReader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/JsonAssetLoader.h"

namespace engine {

namespace {

using json = nlohmann::json;

[[maybe_unused]] const bool kShaderLoaderRegistered = JsonAssetLoader::Register<Shader>("Shader", Shader::Parse);

// A function-local static is built on the first call, so even a static initialiser in another
// source file can register a shader.
std::map<std::string, std::shared_ptr<Shader>>& Registered() {
  static std::map<std::string, std::shared_ptr<Shader>> shaders;
  return shaders;
}

// Shader name -> path relative to the assets root, per assets root.
std::map<std::string, std::map<std::string, std::string>>& Index() {
  // Keyed by root so that names found under one assets folder are not answered for another.
  static std::map<std::string, std::map<std::string, std::string>> index;
  return index;
}

// Reads only the "name" of each .shader.json in <root>/shaders.
std::map<std::string, std::string> Scan(const std::string& root) {
  std::map<std::string, std::string> names;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(root) / "shaders";
  // The error_code forms do not throw on file system errors: a missing folder gives an empty map,
  // and a failure midway ends the scan with the names found so far.
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string file = it->path().filename().string();
    const std::string tail = ".shader.json";
    // The size test also keeps the subtraction from wrapping below zero for names shorter than the
    // tail, and turns away a file called just ".shader.json".
    if (file.size() <= tail.size() || file.compare(file.size() - tail.size(), tail.size(), tail) != 0) continue;
    std::string text;
    if (!JsonText::ReadFile(it->path().string(), text).ok()) continue;
    json j;
    JsonTextError bad;  // reported when the shader itself is loaded
    if (!JsonText::Parse(text, j, bad)) continue;
    // When two files declare the same name, the one visited later wins, and directory order is
    // unspecified.
    if (j.is_object() && j.contains("name") && j["name"].is_string()) names[j["name"].get<std::string>()] = "shaders/" + file;
  }
  return names;
}

// Takes the text by value to lower its own copy, so "COLOR" and "Color" both match. An unknown
// type leaves `out` as it was.
bool ParseType(std::string text, Shader::PropertyType& out) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "color") out = Shader::PropertyType::Color;
  else if (text == "float") out = Shader::PropertyType::Float;
  else if (text == "vector") out = Shader::PropertyType::Vector;
  else if (text == "texture") out = Shader::PropertyType::Texture;
  else return false;
  return true;
}

}  // namespace

Shader::Shader(std::string name, std::vector<Property> properties) : properties_(std::move(properties)) {
  name_ = std::move(name);
}

// Out of line so that this file (and the loader registration) is linked in.
Shader::~Shader() = default;

// The result points into properties_, so it is good only while the shader lives and its list is
// unchanged.
const Shader::Property* Shader::FindProperty(std::string_view propertyName) const {
  for (const Property& p : properties_)
    if (p.name == propertyName) return &p;
  return nullptr;
}

const char* Shader::TypeName(PropertyType type) {
  switch (type) {
    case PropertyType::Color: return "Color";
    case PropertyType::Float: return "Float";
    case PropertyType::Vector: return "Vector";
    case PropertyType::Texture: return "Texture";
  }
  return "?";
}

std::shared_ptr<Shader> Shader::Parse(const std::string& text, const std::string& origin, LoadError& error) {
  json j;
  JsonTextError bad;
  std::vector<JsonTextError> warnings;
  if (!JsonText::Parse(text, j, bad, warnings)) {
    error = {LoadError::Kind::NotJson, origin, bad.Place(), bad.reason};
    return nullptr;
  }
  // Warnings do not stop the parse; only `bad` above does.
  for (const JsonTextError& w : warnings) Log::Warning("Shader: " + origin + ": " + w.Place() + ": " + w.reason);
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
    error = LoadError::Content(origin, "", "expected an object with a \"name\" (the shader's name, e.g. \"Quindle/Flat\")");
    return nullptr;
  }
  auto shader = std::make_shared<Shader>();
  shader->name_ = j["name"].get<std::string>();
  // A key that is absent counts as success and leaves the member at its default; only a key
  // holding something other than a string fails.
  auto optionalText = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_string()) {
      error = LoadError::Content(origin, "", "\"" + std::string(key) + "\" must be a file name");
      return false;
    }
    out = j[key].get<std::string>();
    return true;
  };
  if (!optionalText("source", shader->sourceFile) || !optionalText("vertex", shader->vertexFile) ||
      !optionalText("fragment", shader->fragmentFile))
    return nullptr;

  if (j.contains("properties")) {
    const json& list = j["properties"];
    if (!list.is_array()) {
      error = LoadError::Content(origin, "", "\"properties\" must be an array");
      return nullptr;
    }
    if (list.size() > kMaxProperties) {
      error = LoadError::Content(origin, "",
                                 std::to_string(list.size()) + " properties, more than the " +
                                     std::to_string(kMaxProperties) + " a shader may declare");
      return nullptr;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const json& pj = list[i];
      const std::string place = "properties[" + std::to_string(i) + "]";
      auto fail = [&](std::string reason) { error = LoadError::Content(origin, place, std::move(reason)); };
      if (!pj.is_object() || !pj.contains("name") || !pj["name"].is_string() || !pj.contains("type") ||
          !pj["type"].is_string()) {
        fail("expected {\"name\": \"_Color\", \"type\": \"Color\", \"default\": [1, 1, 1, 1]}");
        return nullptr;
      }
      Property p;
      p.name = pj["name"].get<std::string>();
      if (!ParseType(pj["type"].get<std::string>(), p.type)) {
        fail("unknown type `" + pj["type"].get<std::string>() + "` (Color, Float, Vector or Texture)");
        return nullptr;
      }
      // Tested against the properties already added, so the place in the error is that of the
      // later declaration.
      if (shader->HasProperty(p.name)) {
        fail("`" + p.name + "` is declared twice");
        return nullptr;
      }
      // Without a default in the file a Color is opaque white and the other types are zero. A
      // default given for a Texture is ignored.
      p.defaultValue = p.type == PropertyType::Color ? Vector4(1) : Vector4(0);
      if (pj.contains("default") && p.type != PropertyType::Texture) {
        const json& d = pj["default"];
        // Runs before any get<float>() below: 1e300 is a valid JSON number but does not fit a
        // float.
        if (const std::string beyond = JsonFieldReader::BeyondFloat(d); !beyond.empty()) {
          fail("the default " + beyond);
          return nullptr;
        }
        if (p.type == PropertyType::Float) {
          if (!d.is_number()) {
            fail("the default of a Float is a number");
            return nullptr;
          }
          // A Float lives in x alone; y, z and w stay 0.
          p.defaultValue.x = d.get<float>();
        } else {
          if (!d.is_array() || d.size() < 3 || d.size() > 4) {
            fail(std::string("the default of a ") + TypeName(p.type) + " is an array of 3 or 4 numbers");
            return nullptr;
          }
          for (size_t k = 0; k < d.size(); ++k) {
            if (!d[k].is_number()) {
              fail(std::string("the default of a ") + TypeName(p.type) + " is an array of 3 or 4 numbers");
              return nullptr;
            }
            // With three numbers w keeps the value set above: [1, 0, 0] becomes (1, 0, 0, 1) for a
            // Color and (1, 0, 0, 0) for a Vector.
            p.defaultValue[static_cast<int>(k)] = d[k].get<float>();
          }
        }
      }
      shader->properties_.push_back(std::move(p));
    }
  }
  return shader;
}

void Shader::Register(std::shared_ptr<Shader> shader) {
  if (!shader) return;
  // std::move is only a cast here; the pointer is emptied by the assignment itself, after name()
  // has been read for the key. A shader of the same name is replaced.
  Registered()[shader->name()] = std::move(shader);
}

std::shared_ptr<Shader> Shader::Find(const std::string& shaderName) {
  auto reg = Registered().find(shaderName);
  // A registered shader hides a file that declares the same name.
  if (reg != Registered().end()) return reg->second;
  AssetDatabase& db = AssetDatabase::Current();
  // A reference into the static map, so the assignment below updates the stored index. A root seen
  // for the first time gets an empty index here, misses, and is scanned.
  auto& index = Index()[db.root()];
  auto hit = index.find(shaderName);
  if (hit == index.end()) {
    index = Scan(db.root());  // files may have appeared since the last look
    // The assignment invalidated the old iterator, so the name is looked up afresh.
    hit = index.find(shaderName);
  }
  if (hit == index.end()) {
    Log::Error("Shader: no shader named `" + shaderName + "` in " + db.root() + "/shaders");
    return nullptr;
  }
  auto shader = db.Load<Shader>(hit->second);
  // The index can be older than the file, whose declared name may have been edited since the scan.
  if (shader && shader->name() != shaderName) {
    Log::Error("Shader: " + hit->second + " now names `" + shader->name() + "`, not `" + shaderName + "`");
    return nullptr;
  }
  return shader;
}

}  // namespace engine
