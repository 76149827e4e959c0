#pragma once
// Readback: copies rendered pixels back to memory as RGBA8, top row first
// (GL keeps its rows bottom-up; the flip happens here). See GlError.h for the
// GL layer's banner. Slow (it waits for the GPU): for screenshots and tests.
#include <cstdint>
#include <vector>

namespace engine::gl {

class RenderTexture;

// Reads width × height pixels of the window's back buffer (framebuffer 0)
// or of framebuffer `framebuffer`, from the bottom-left corner (x, y) in GL
// window coordinates. Empty when the size is not positive.
std::vector<uint8_t> ReadPixelsRgba(unsigned framebuffer, int x, int y, int width, int height);

// All of a render texture, resolving it first when it is multisampled.
std::vector<uint8_t> ReadPixelsRgba(const RenderTexture& target);

}  // namespace engine::gl
