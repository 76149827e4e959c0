/*
 * Turns a pair of GLSL stage texts into one linked GL program and writes its uniforms by name.
 * Build drops the old program, then loads a cached binary or compiles and links both stages; it
 * sets id_ only on success, so a zero id_ means there is no program. The setters go through
 * Location, which fills locations_ on demand, and Destroy empties that map along with the program
 * it belongs to. A GL context must be current for all of this, including the destruction of an
 * object that still owns a program.
 */
#include "engine/render/gl/ShaderProgram.h"

#include "engine/render/gl/GlApi.h"

#include <glm/gtc/type_ptr.hpp>
#include <utility>

#include "engine/render/gl/ProgramBinaryCache.h"
#include "engine/render/gl/ShaderSource.h"

namespace engine::gl {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The length GL reports counts the terminating null, so the buffer holds it and the loop below
  // strips it together with trailing newlines.
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    if (isProgram) glGetProgramInfoLog(object, length, nullptr, log.data());
    else glGetShaderInfoLog(object, length, nullptr, log.data());
  }
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log.empty() ? "(the driver gave no log)" : log;
}

GLuint Compile(GLenum stage, std::string_view source, std::string_view name, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const GLchar* text = source.data();
  const GLint length = static_cast<GLint>(source.size());
  // The explicit length is needed because a string_view need not end in a null.
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "shader " + std::string(name) + ": " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " stage does not compile:\n" + InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() { Destroy(); }

// Taking the id and leaving 0 behind passes on ownership: the source's destructor then deletes
// nothing.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), name_(std::move(other.name_)), locations_(std::move(other.locations_)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
  if (this != &other) {
    Destroy();
    id_ = std::exchange(other.id_, 0);
    name_ = std::move(other.name_);
    locations_ = std::move(other.locations_);
  }
  return *this;
}

bool ShaderProgram::Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource,
                          std::string& error, ProgramBinaryCache* cache) {
  Destroy();
  name_ = std::string(name);
  if (cache && cache->Enabled()) {
    // Load fills a fresh program object. When it reports false that object is deleted, and the
    // compile path below starts with another one.
    GLuint kept = glCreateProgram();
    if (cache->Load(name, vertexSource, fragmentSource, kept)) {
      id_ = kept;
      return true;
    }
    glDeleteProgram(kept);
  }
  GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
  if (vertex == 0) return false;
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
#if !defined(QUINDLE_GLES)
  // The hint takes effect at the next link, so it has to come before glLinkProgram.
  if (cache && cache->Enabled()) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glLinkProgram(program);
  // The linked program no longer needs its shader objects. Detaching and deleting them here,
  // before the status check, frees them whether or not the link worked.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "shader " + std::string(name) + ": does not link:\n" + InfoLog(program, true);
    glDeleteProgram(program);
    return false;
  }
  id_ = program;
  if (cache) cache->Store(name, vertexSource, fragmentSource, program);
  return true;
}

bool ShaderProgram::Build(const ShaderSource& source, std::string& error, ProgramBinaryCache* cache) {
  return Build(source.name, source.vertex, source.fragment, error, cache);
}

void ShaderProgram::Destroy() {
  if (id_ != 0) glDeleteProgram(id_);
  id_ = 0;
  // Locations hold for one linked program; keeping them would let the next Build write to the
  // wrong uniforms.
  locations_.clear();
}

void ShaderProgram::Use() const { glUseProgram(id_); }

int ShaderProgram::Location(std::string_view uniform) const {
  if (id_ == 0) return -1;
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  // The lookup above works on the view without a copy. GL wants a null-terminated name, so a
  // string is made on the first request, and a -1 is cached as well.
  const std::string key(uniform);
  const int location = glGetUniformLocation(id_, key.c_str());
  locations_.emplace(key, location);
  return location;
}

void ShaderProgram::SetInt(std::string_view uniform, int value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  // glUniform calls write to the current program, hence Use first. A missing uniform returns
  // earlier and leaves the current program as it was.
  Use();
  glUniform1i(at, value);
}

void ShaderProgram::SetFloat(std::string_view uniform, float value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  Use();
  glUniform1f(at, value);
}

void ShaderProgram::SetVector2(std::string_view uniform, const glm::vec2& value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  Use();
  glUniform2fv(at, 1, glm::value_ptr(value));
}

void ShaderProgram::SetVector3(std::string_view uniform, const glm::vec3& value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  Use();
  glUniform3fv(at, 1, glm::value_ptr(value));
}

void ShaderProgram::SetVector4(std::string_view uniform, const glm::vec4& value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  Use();
  glUniform4fv(at, 1, glm::value_ptr(value));
}

void ShaderProgram::SetMatrix3(std::string_view uniform, const glm::mat3& value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  Use();
  // GL_FALSE means no transpose: glm stores matrices column by column, as GL expects.
  glUniformMatrix3fv(at, 1, GL_FALSE, glm::value_ptr(value));
}

void ShaderProgram::SetMatrix4(std::string_view uniform, const glm::mat4& value) const {
  const int at = Location(uniform);
  if (at < 0) return;
  Use();
  glUniformMatrix4fv(at, 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace engine::gl
