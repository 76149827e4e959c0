#pragma once
// Material: a shader and the values of its named properties, shared as an
// asset.
//
// Values are read and written by name ("_Color", "_Emission", "_MainTex").
// A value that was never set reads as the shader's declared default; a name
// the shader does not declare reads as zero (colour (0, 0, 0, 0), no
// texture) unless it was set. HasProperty answers from the shader's
// declaration alone: a shader without "_ColorShadow" says false for it even
// after a SetColor("_ColorShadow", ...), which stores the value all the same
// (mature engines behave so, and the game tests HasProperty on purpose).
// Colours and vectors share one store of four floats, so GetVector of a
// colour property gives its channels and the other way round.
//
// Copies: the copy constructor makes an exact copy with the same name;
// Clone() makes the private copy a renderer hands out (Renderer::material()),
// named "<name> (Instance)". Neither copy shares values with the original.
//
// Files: assets/materials/NAME.json (format in docs/materials.md), loaded with
// AssetDatabase::Load<Material>("materials/Wall.json"). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/LoadError.h"
#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace engine {

class Shader;
class Texture;

class Material : public Asset {
 public:
  Material() = default;
  explicit Material(std::shared_ptr<Shader> shader);
  Material(const Material& other);
  Material& operator=(const Material& other);
  ~Material() override;

  // A new material with the same shader and values, named "<name> (Instance)".
  std::shared_ptr<Material> Clone() const;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Keeps the values already set; unset ones now fall back to the new
  // shader's defaults.
  void SetShader(std::shared_ptr<Shader> shader);
  // The shader's name; empty without a shader.
  const std::string& shaderName() const;

  bool HasProperty(std::string_view name) const;

  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, const Color& value);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  Vector4 GetVector(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& value);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  // Int properties are floats, as in shaders.
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }

  // Shorthands for "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& value) { SetColor("_Color", value); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  // Values set on this material (not the defaults); for the renderer, which
  // walks the shader's declaration and these.
  const std::map<std::string, Vector4, std::less<>>& vectorValues() const { return vectors_; }
  const std::map<std::string, float, std::less<>>& floatValues() const { return floats_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textureValues() const { return textures_; }

  // Change counter: grows with every Set and SetShader.
  uint64_t version() const { return version_; }

  // Parses the JSON text of a material file; `origin` names it in messages.
  // Problems inside a file that can still give a material (an unknown shader,
  // a missing texture, a property of the wrong kind) are logged as errors
  // naming the file and the property, and the rest is kept. nullptr only when
  // the text is not a material at all (then `error` says why).
  static std::shared_ptr<Material> Parse(const std::string& text, const std::string& origin, LoadError& error);

 private:
  std::shared_ptr<Shader> shader_;
  std::map<std::string, Vector4, std::less<>> vectors_;  // colours and vectors
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  uint64_t version_ = 1;
};

}  // namespace engine
