#pragma once
// UniformSet: a material-like bag of named values (floats, colours and
// vectors, matrices, textures) applied to a ShaderProgram in one call.
// A scene material can keep its properties in one of these and hand it to
// the renderer. See GlError.h for the GL layer's banner.
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine::gl {

class ShaderProgram;
struct ShaderSource;

class UniformSet {
 public:
  // A texture value: a GL texture name (2D), 0 meaning "none".
  struct Texture {
    unsigned id = 0;
    bool operator==(const Texture&) const = default;
  };
  using Value = std::variant<float, glm::vec4, glm::mat4, Texture>;

  // The declared defaults of a shader's properties (textures start as none).
  static UniformSet FromDefaults(const ShaderSource& source);

  // Setting a name replaces its value, whatever type it had.
  void SetFloat(std::string_view name, float value) { Set(name, value); }
  void SetColor(std::string_view name, const glm::vec4& rgba) { Set(name, rgba); }
  void SetVector(std::string_view name, const glm::vec4& value) { Set(name, value); }
  void SetMatrix(std::string_view name, const glm::mat4& value) { Set(name, value); }
  void SetTexture(std::string_view name, unsigned textureId) { Set(name, Texture{textureId}); }
  void Set(std::string_view name, const Value& value);
  void Remove(std::string_view name);

  bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
  const Value* Find(std::string_view name) const;
  // The value when present with that type, else `fallback`.
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  glm::vec4 GetVector(std::string_view name, const glm::vec4& fallback = glm::vec4(0.0f)) const;
  unsigned GetTexture(std::string_view name) const;
  size_t Size() const { return values_.size(); }
  const std::map<std::string, Value, std::less<>>& Values() const { return values_; }

  // Writes every value into `program` (making it current). Textures are bound
  // to consecutive texture units from `firstTextureUnit` on, in name order,
  // and each sampler uniform is pointed at its unit; a texture of 0 leaves
  // its unit empty. Returns the first unit left free.
  int Apply(const ShaderProgram& program, int firstTextureUnit = 0) const;

 private:
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine::gl
