/*
 * Empties GL's pending errors into the log, one warning for each, with the caller's `place` in the
 * text so the failing step can be found.
 */
#include "engine/render/gl/GlError.h"

#include "engine/render/gl/GlApi.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::gl {

namespace {

const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown GL error";
  }
}

}  // namespace

int LogGlErrors(std::string_view place) {
  int count = 0;
  // A lost context can report errors forever; the cap keeps this finite.
  for (GLenum error = glGetError(); error != GL_NO_ERROR && count < 16; error = glGetError()) {
    Log::Warning("GL: " + std::string(place) + ": " + ErrorName(error));
    ++count;
  }
  // A result of 16 can mean the cap ended the loop, so read it as 16 or more.
  return count;
}

}  // namespace engine::gl
