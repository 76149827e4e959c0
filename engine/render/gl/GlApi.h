#pragma once
// The GL the renderer is written against: OpenGL 3.3 core through libepoxy on
// the desktop, OpenGL ES 3.0 (WebGL 2 in a browser) in the web build. Engine
// sources include this header, never a GL header of their own.
//
// What ES 3.0 lacks and the desktop path uses, each behind kGles:
// multisampled textures (an ES target keeps its samples in a renderbuffer and
// is resolved by a blit before a pass reads it), texture swizzles,
// glClearDepth (glClearDepthf), and the GL_MULTISAMPLE and
// GL_FRAMEBUFFER_SRGB switches (ES has neither: multisampling follows the
// target, and its framebuffers are never sRGB-encoded here).
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define QUINDLE_GLES 1
#else
#include <epoxy/gl.h>
#endif

#include "engine/render/gl/GlDialect.h"

#include <cstddef>

namespace engine::gl {

// A byte offset into the bound buffer, as the pointer GL's attribute and draw
// calls take it.
inline const void* BufferOffset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): how GL passes offsets
}

}  // namespace engine::gl
