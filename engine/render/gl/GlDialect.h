#pragma once
// Which GL the build targets, for code that needs to know but calls no GL
// itself (GlApi.h explains the differences).
namespace engine::gl {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kGles = true;
#else
inline constexpr bool kGles = false;
#endif

// Whether shaders can read a multisampled target's samples themselves
// (sampler2DMS); without, a target is resolved before any pass reads it.
inline constexpr bool kShadersReadSamples = !kGles;

}  // namespace engine::gl
