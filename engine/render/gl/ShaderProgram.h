#pragma once
// ShaderProgram: a linked GLSL 330 program with uniform setters by name.
// See GlError.h for the GL layer's banner.
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::gl {

class ProgramBinaryCache;
struct ShaderSource;

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(ShaderProgram&& other) noexcept;
  ShaderProgram& operator=(ShaderProgram&& other) noexcept;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Compiles both stages and links them. On failure returns false, leaves
  // the program invalid and sets `error` to the driver's log headed by the
  // shader's name and stage ("shader Quindle/Flat: fragment stage does not
  // compile:\n0:42(7): error: ..."); line numbers are those of the file.
  // With a `cache`, a program it holds for these sources is loaded instead,
  // and a program compiled here is kept in it.
  bool Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource, std::string& error,
             ProgramBinaryCache* cache = nullptr);
  bool Build(const ShaderSource& source, std::string& error, ProgramBinaryCache* cache = nullptr);
  void Destroy();
  bool IsValid() const { return id_ != 0; }

  unsigned Id() const { return id_; }
  const std::string& Name() const { return name_; }
  // Makes the program current (glUseProgram).
  void Use() const;

  // Location of an active uniform, cached per name; -1 when the program has
  // no such active uniform (the compiler may drop unused ones).
  int Location(std::string_view uniform) const;
  bool HasUniform(std::string_view uniform) const { return Location(uniform) >= 0; }

  // Setters make the program current and write the uniform; a name the
  // program lacks is ignored without a message, as materials routinely carry
  // properties a shader does not use.
  void SetInt(std::string_view uniform, int value) const;
  void SetFloat(std::string_view uniform, float value) const;
  void SetVector2(std::string_view uniform, const glm::vec2& value) const;
  void SetVector3(std::string_view uniform, const glm::vec3& value) const;
  void SetVector4(std::string_view uniform, const glm::vec4& value) const;
  void SetMatrix3(std::string_view uniform, const glm::mat3& value) const;
  void SetMatrix4(std::string_view uniform, const glm::mat4& value) const;

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  unsigned id_ = 0;
  std::string name_;
  mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> locations_;
};

}  // namespace engine::gl
