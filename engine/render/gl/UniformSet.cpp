/*
 * Keeps shader parameters by name and pushes them to a program in one pass. The typed setters all
 * end in Set, which stores one variant per name, and the typed getters go through Find and check
 * which alternative is held before reading it. Apply walks the same map and picks the uniform call
 * that fits each value.
 */
#include "engine/render/gl/UniformSet.h"

#include "engine/render/gl/GlApi.h"

#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/ShaderSource.h"

namespace engine::gl {

UniformSet UniformSet::FromDefaults(const ShaderSource& source) {
  UniformSet set;
  for (const auto& property : source.properties) {
    switch (property.type) {
      // A Float property takes only x of its four-component default, so (0.5, 0, 0, 0) is stored
      // as 0.5.
      case ShaderPropertyType::Float: set.SetFloat(property.name, property.defaultValue.x); break;
      case ShaderPropertyType::Color:
      case ShaderPropertyType::Vector: set.SetVector(property.name, property.defaultValue); break;
      case ShaderPropertyType::Texture: set.SetTexture(property.name, 0); break;
    }
  }
  return set;
}

void UniformSet::Set(std::string_view name, const Value& value) {
  // The map's transparent std::less<> lets a string_view be looked up directly; a std::string is
  // built only when the name is new.
  auto it = values_.find(name);
  if (it != values_.end()) it->second = value;
  else values_.emplace(std::string(name), value);
}

void UniformSet::Remove(std::string_view name) {
  auto it = values_.find(name);
  if (it != values_.end()) values_.erase(it);
}

const UniformSet::Value* UniformSet::Find(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

float UniformSet::GetFloat(std::string_view name, float fallback) const {
  const Value* value = Find(name);
  return value != nullptr && std::holds_alternative<float>(*value) ? std::get<float>(*value) : fallback;
}

glm::vec4 UniformSet::GetVector(std::string_view name, const glm::vec4& fallback) const {
  const Value* value = Find(name);
  return value != nullptr && std::holds_alternative<glm::vec4>(*value) ? std::get<glm::vec4>(*value) : fallback;
}

unsigned UniformSet::GetTexture(std::string_view name) const {
  const Value* value = Find(name);
  return value != nullptr && std::holds_alternative<Texture>(*value) ? std::get<Texture>(*value).id : 0u;
}

int UniformSet::Apply(const ShaderProgram& program, int firstTextureUnit) const {
  int unit = firstTextureUnit;
  program.Use();
  for (const auto& [name, value] : values_) {
    if (const auto* f = std::get_if<float>(&value)) {
      program.SetFloat(name, *f);
    } else if (const auto* v = std::get_if<glm::vec4>(&value)) {
      program.SetVector4(name, *v);
    } else if (const auto* m = std::get_if<glm::mat4>(&value)) {
      program.SetMatrix4(name, *m);
    } else if (const auto* t = std::get_if<Texture>(&value)) {
      // A texture the program has no uniform for is skipped before it takes a unit, so the
      // numbering has no gaps: starting at 0 with a, b, c and no uniform b, a gets unit 0, c gets
      // unit 1, and 2 is returned.
      if (!program.HasUniform(name)) continue;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, t->id);
      program.SetInt(name, unit);
      ++unit;
    }
  }
  // The active unit is context-wide state; left on the last unit used, a later glBindTexture would
  // replace that unit's texture.
  glActiveTexture(GL_TEXTURE0);
  return unit;
}

}  // namespace engine::gl
