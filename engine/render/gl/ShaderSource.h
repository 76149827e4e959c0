#pragma once
// ShaderSource: one shader file of assets/shaders/, parsed.
//
// File layout (see docs/rendering.md):
//   // Quindle/Flat                          <- line 1: the shader's name
//   // @property _Color color 1 1 1 1        <- declared material properties
//   // @property _Emission float 0
//   // @property _MainTex texture
//   // @switch BLEND_CUE _BlendCueStrength 0  <- a part of the code a draw may leave out
//   ... shared GLSL (uniforms, helpers) ...
//   @vertex
//   ... vertex stage ...
//   @fragment
//   ... fragment stage ...
// The loader puts "#version 330 core" in front of each stage and keeps the
// file's line numbers in compile logs. For ES (the web build) it puts
// "#version 300 es", QUINDLE_GLES and highp default precisions there instead;
// a file keeps what ES lacks (sampler2DMS) behind `#if !defined(QUINDLE_GLES)`.
//
// A switch names a macro, a float uniform and the value at which the code
// under `#if BLEND_CUE` changes nothing. Every program is built with the
// macro 1, except the variants ShaderLibrary builds with it 0 for draws whose
// uniform holds exactly that value (a software rasteriser runs the code of
// every branch for every pixel, whatever the uniform says). At most 8 a file.
//
// A line `#include "include/MeshVertex.glsl"` anywhere in the GLSL is
// replaced by that file (a path relative to the including file's folder;
// includes may include others, up to 8 deep). An include holds plain GLSL:
// no @vertex, @fragment or @property lines. In compile logs an included
// file's lines count from 1 in source string 1; the including file's resume
// after it in source string 0.
#include <functional>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/gl/GlDialect.h"

namespace engine::gl {

// The GLSL the stages are written out for.
enum class ShaderDialect { Desktop, Es };
inline constexpr ShaderDialect kBuildShaderDialect = kGles ? ShaderDialect::Es : ShaderDialect::Desktop;

enum class ShaderPropertyType { Float, Color, Vector, Texture };

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  // Float: x only. Color and Vector: all four. Texture: unused.
  glm::vec4 defaultValue{0.0f};
};

struct ShaderSwitch {
  std::string macro;    // "BLEND_CUE"
  std::string uniform;  // "_BlendCueStrength"
  float offValue = 0;   // the uniform's value at which the code does nothing
};
inline constexpr size_t kMaxShaderSwitches = 8;

struct ShaderSource {
  std::string name;  // "Quindle/Flat"
  std::string path;  // file it came from, for messages; empty for inline text
  std::vector<ShaderProperty> properties;
  std::vector<ShaderSwitch> switches;
  std::string vertex;  // complete GLSL of each stage
  std::string fragment;

  const ShaderProperty* FindProperty(std::string_view propertyName) const;
  bool HasProperty(std::string_view propertyName) const { return FindProperty(propertyName) != nullptr; }
};

// Reads the text of an included file by the name the #include gives; false
// when there is none.
using ShaderIncludeReader = std::function<bool(const std::string& name, std::string& text)>;

// Parses the text of a shader file. `origin` names it in error texts (a path
// or any label); `includes` answers its #include lines (none: an #include is
// an error). Returns false and sets `error` ("<origin>:<line>: <what>") on a
// malformed file; `out` is then left unchanged.
bool ParseShaderSource(std::string_view text, std::string_view origin, ShaderSource& out, std::string& error,
                       const ShaderIncludeReader& includes = {}, ShaderDialect dialect = kBuildShaderDialect);

// Reads and parses a file, its includes relative to its folder; false with
// `error` when unreadable or malformed.
bool LoadShaderSource(const std::string& path, ShaderSource& out, std::string& error,
                      ShaderDialect dialect = kBuildShaderDialect);

}  // namespace engine::gl
