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
