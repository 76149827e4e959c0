#pragma once
// Shader: a shader's name and the material properties it declares.
//
// Materials ask their shader which properties exist (HasProperty) and what
// an unset one reads as (its default). The GPU program is the GL layer's
// business: sourceFile / vertexFile / fragmentFile only name its files,
// relative to the shaders folder.
//
// Files: assets/shaders/NAME.shader.json (format in docs/materials.md),
// loaded through AssetDatabase::Load<Shader>("shaders/Flat.shader.json") or
// found by the shader's own name with Shader::Find("Quindle/Flat").
// Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/LoadError.h"
#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace engine {

class Shader : public Asset {
 public:
  enum class PropertyType { Color, Float, Vector, Texture };
  // A shader declares at most this many properties, and a material sets at
  // most as many (the shipped ones a dozen; each is looked up by name).
  static constexpr size_t kMaxProperties = 256;

  struct Property {
    std::string name;  // "_Color"
    PropertyType type = PropertyType::Float;
    // Color and Vector: all four channels; Float: x. Textures have none
    // (an unset texture reads as no texture).
    Vector4 defaultValue{0.0f};
  };

  Shader() = default;
  Shader(std::string name, std::vector<Property> properties);
  ~Shader() override;

  const std::vector<Property>& properties() const { return properties_; }
  // nullptr when the shader does not declare `propertyName`.
  const Property* FindProperty(std::string_view propertyName) const;
  bool HasProperty(std::string_view propertyName) const { return FindProperty(propertyName) != nullptr; }

  // Names of the GPU source files; empty when the file gives none.
  std::string sourceFile;    // one file holding both stages ("Flat.glsl")
  std::string vertexFile;    // or one per stage
  std::string fragmentFile;

  // Parses the JSON text of a .shader.json file. nullptr with `error` set
  // otherwise, its file `origin` (error.Text(): "shaders/Flat.shader.json:
  // properties[2]: unknown type `colour`").
  static std::shared_ptr<Shader> Parse(const std::string& text, const std::string& origin, LoadError& error);

  // The shader named `shaderName`, searched among the .shader.json files of
  // the current asset database's "shaders" folder (and among shaders added
  // with Register). nullptr, with an error line, when there is none.
  static std::shared_ptr<Shader> Find(const std::string& shaderName);
  // Makes a shader made in code findable by its name (tests, tools).
  static void Register(std::shared_ptr<Shader> shader);

  static const char* TypeName(PropertyType type);

 private:
  std::vector<Property> properties_;
};

}  // namespace engine
