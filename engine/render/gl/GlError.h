#pragma once
// ---------------------------------------------------------------------------
// GL layer: thin owners of OpenGL 3.3 core objects (shader programs, meshes,
// textures, render textures, the full-screen pass) plus pixel readback and
// PNG files. Knows nothing of scenes: the forward renderer sits on top and
// feeds it matrices, uniform sets and meshes. Every call here needs a current
// context (engine/platform/Window.h) and runs on the thread that owns it.
// GL headers stay out of these headers: object names are plain unsigned ints.
// Start with ShaderLibrary.h and FullScreenPass.h; docs/rendering.md lists the
// shaders and the uniforms the renderer must set.
// ---------------------------------------------------------------------------
#include <string_view>

namespace engine::gl {

// Drains glGetError, logging each error as a warning "GL: <place>: <error>".
// Returns how many errors there were (0 when all is well).
int LogGlErrors(std::string_view place);

}  // namespace engine::gl
