/*
 * Keeps a material's own values in three maps by name; reading a number, vector or colour that was
 * never set falls back to the shader's declared default. The setters move version_ on, so whoever
 * keeps something derived from the material can tell that it is stale. Parse builds a material
 * from JSON, giving up only when the text does not parse or names no shader; a bad property is
 * logged and skipped. The loader registered here goes through ParseNamed, which supplies a missing
 * name.
 */
#include "engine/render/Material.h"


#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/JsonAssetLoader.h"
#include "engine/scene/JsonFieldReader.h"

namespace engine {

namespace {

using json = nlohmann::json;

// The material's name is its file's stem unless the file gives one.
std::shared_ptr<Material> ParseNamed(const std::string& text, const std::string& relPath, LoadError& error) {
  auto material = Material::Parse(text, relPath, error);
  if (material && material->name().empty()) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    // "materials/Wall.json" becomes "Wall.json", then "Wall"; only the last extension goes.
    std::string stem = relPath.substr(relPath.find_last_of('/') + 1);
    material->set_name(stem.substr(0, stem.find_last_of('.')));
  }
  return material;
}

// Initialising this constant is what registers the loader; its value is not read.
[[maybe_unused]] const bool kMaterialLoaderRegistered = JsonAssetLoader::Register<Material>("Material", ParseNamed);

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or "#RRGGBBAA".
bool ParseHex(const std::string& s, Vector4& out) {
  // Only these two lengths pass, which keeps s[i + 1] inside the string and k below 4 in the loop.
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // Alpha starts at 1 for the six-digit form: "#FF8000" gives 1, 128 / 255 (about 0.502), 0 and 1.
  float ch[4] = {0, 0, 0, 1};
  for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    ch[k] = (hi * 16 + lo) / 255.0f;
  }
  out = Vector4(ch[0], ch[1], ch[2], ch[3]);
  return true;
}

// [r, g, b], [r, g, b, a] (alpha 1 when left out) or "#RRGGBB[AA]".
bool ParseFour(const json& j, bool colour, Vector4& out) {
  if (j.is_string()) return colour && ParseHex(j.get<std::string>(), out);
  if (!j.is_array() || j.size() < 2 || j.size() > 4) return false;
  // Entries left out keep these values: [0.2, 0.4, 0.6] ends in 1 as a colour and in 0 as a
  // vector.
  out = Vector4(0, 0, 0, colour ? 1.0f : 0.0f);
  for (size_t k = 0; k < j.size(); ++k) {
    // Earlier entries are already in `out` by now, so a caller must not use it after false.
    if (!j[k].is_number()) return false;
    out[static_cast<int>(k)] = j[k].get<float>();
  }
  return true;
}

}  // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  if (shader_) name_ = shader_->name();
}

// The maps are copied but the textures and the shader they point to stay shared. version_ is not
// carried over and starts at 1; the path is cleared because the copy is not the asset loaded from
// there.
Material::Material(const Material& other)
    : Asset(other), shader_(other.shader_), vectors_(other.vectors_), floats_(other.floats_), textures_(other.textures_) {
  path_.clear();
}

Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  shader_ = other.shader_;
  vectors_ = other.vectors_;
  floats_ = other.floats_;
  textures_ = other.textures_;
  // Counts on from this object's own version instead of taking the other's, which could equal the
  // number a reader has already seen.
  ++version_;
  return *this;
}

// Out of line so that this file (and the loader registration) is linked in.
Material::~Material() = default;

std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>(*this);
  // Cloning a clone adds the suffix again: "Wall (Instance) (Instance)".
  copy->name_ = name_ + " (Instance)";
  return copy;
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
  shader_ = std::move(shader);
  // Values that were never set now read as other defaults, so this counts as a change too.
  ++version_;
}

const std::string& Material::shaderName() const {
  // The function returns a reference, so the empty name needs an object that outlives the call.
  static const std::string none;
  return shader_ ? shader_->name() : none;
}

bool Material::HasProperty(std::string_view name) const { return shader_ && shader_->HasProperty(name); }

Color Material::GetColor(std::string_view name) const { return Color::FromVector4(GetVector(name)); }

void Material::SetColor(std::string_view name, const Color& value) { SetVector(name, value.ToVector4()); }

// A value set here wins even if the shader does not declare the name. A default counts only when
// declared as a colour or vector; a float property reads as zero here.
Vector4 Material::GetVector(std::string_view name) const {
  auto it = vectors_.find(name);
  if (it != vectors_.end()) return it->second;
  if (shader_)
    if (const Shader::Property* p = shader_->FindProperty(name))
      if (p->type == Shader::PropertyType::Color || p->type == Shader::PropertyType::Vector) return p->defaultValue;
  return Vector4(0);
}

void Material::SetVector(std::string_view name, const Vector4& value) {
  // The maps compare with std::less<>, so the lookup needs no std::string; one is made only when a
  // name is first set.
  auto it = vectors_.find(name);
  if (it == vectors_.end()) vectors_.emplace(std::string(name), value);
  else it->second = value;
  // Moves on even when the value is the same as before.
  ++version_;
}

// Same order as GetVector; a float's default sits in the x of the four-float default.
float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  if (it != floats_.end()) return it->second;
  if (shader_)
    if (const Shader::Property* p = shader_->FindProperty(name))
      if (p->type == Shader::PropertyType::Float) return p->defaultValue.x;
  return 0.0f;
}

void Material::SetFloat(std::string_view name, float value) {
  auto it = floats_.find(name);
  if (it == floats_.end()) floats_.emplace(std::string(name), value);
  else it->second = value;
  ++version_;
}

// Null means either never set or set to null; no shader default is consulted.
std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  auto it = textures_.find(name);
  if (it == textures_.end()) textures_.emplace(std::string(name), std::move(texture));
  else it->second = std::move(texture);
  ++version_;
}

std::shared_ptr<Material> Material::Parse(const std::string& text, const std::string& origin, LoadError& error) {
  json j;
  JsonTextError bad;
  std::vector<JsonTextError> warnings;
  if (!JsonText::Parse(text, j, bad, warnings)) {
    error = {LoadError::Kind::NotJson, origin, bad.Place(), bad.reason};
    return nullptr;
  }
  for (const JsonTextError& w : warnings) Log::Warning("Material: " + origin + ": " + w.Place() + ": " + w.reason);
  if (!j.is_object() || !j.contains("shader") || !j["shader"].is_string()) {
    error = LoadError::Content(origin, "", "expected an object with a \"shader\" (a shader's name, e.g. \"Quindle/Flat\")");
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  if (j.contains("name") && j["name"].is_string()) m->name_ = j["name"].get<std::string>();
  const std::string shaderName = j["shader"].get<std::string>();
  // With an unknown shader the parse goes on, and the property types are then guessed from the
  // values.
  m->shader_ = Shader::Find(shaderName);
  if (!m->shader_)
    Log::Error("Material: " + origin + ": unknown shader `" + shaderName +
               "`; the material keeps its values but declares no property");

  if (!j.contains("properties")) return m;
  if (!j["properties"].is_object()) {
    Log::Error("Material: " + origin + ": \"properties\" must be an object of name: value");
    return m;
  }
  if (j["properties"].size() > Shader::kMaxProperties) {
    Log::Error("Material: " + origin + ": " + std::to_string(j["properties"].size()) + " properties, more than the " +
               std::to_string(Shader::kMaxProperties) + " a shader may declare; none is read");
    return m;
  }
  for (auto& [key, value] : j["properties"].items()) {
    const std::string place = "Material: " + origin + ": properties/" + key + ": ";
    // The declared type decides; only an undeclared name is judged by its value. Then 0.5 is a
    // float, [1, 0, 0] a vector with w 0 and "#FF0000" a colour, while the rest, null included, is
    // taken for a texture.
    const Shader::Property* decl = m->shader_ ? m->shader_->FindProperty(key) : nullptr;
    Shader::PropertyType type;
    if (decl) {
      type = decl->type;
    } else if (value.is_number()) {
      type = Shader::PropertyType::Float;
    } else if (value.is_array()) {
      type = Shader::PropertyType::Vector;
    } else if (value.is_string() && !value.get<std::string>().empty() && value.get<std::string>()[0] == '#') {
      type = Shader::PropertyType::Color;
    } else {
      type = Shader::PropertyType::Texture;
    }
    // An infinity would reach the shader; a number that large is a fault.
    if (const std::string beyond = JsonFieldReader::BeyondFloat(value);
        !beyond.empty() && type != Shader::PropertyType::Texture) {
      Log::Error(place + beyond + "; not set");
      continue;
    }
    switch (type) {
      case Shader::PropertyType::Float:
        if (!value.is_number()) {
          Log::Error(place + "expected a number");
          // Inside the switch, continue moves on to the next property, so nothing is stored under
          // this name and it reads as unset.
          continue;
        }
        m->floats_[key] = value.get<float>();
        break;
      case Shader::PropertyType::Color:
      case Shader::PropertyType::Vector: {
        Vector4 v;
        if (!ParseFour(value, type == Shader::PropertyType::Color, v)) {
          Log::Error(place + (type == Shader::PropertyType::Color
                                  ? "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\""
                                  : "expected a vector of 2 to 4 numbers"));
          continue;
        }
        m->vectors_[key] = v;
        break;
      }
      case Shader::PropertyType::Texture: {
        if (value.is_null()) {
          // The null is stored, so textureValues() lists the name.
          m->textures_[key] = nullptr;
          break;
        }
        if (!value.is_string()) {
          Log::Error(place + "expected a texture path (\"textures/Paper.png\") or null");
          continue;
        }
        auto tex = AssetDatabase::Current().Load<Texture>(value.get<std::string>());
        if (!tex) Log::Error(place + "missing texture " + value.get<std::string>());
        // Stored even when loading gave null: the entry exists and GetTexture returns null, the
        // same as for an explicit null.
        m->textures_[key] = tex;
        break;
      }
    }
  }
  return m;
}

}  // namespace engine
