/*
 * Reads a framebuffer into memory and flips its rows. The RenderTexture overload resolves the
 * target, then passes its resolved framebuffer to the other one.
 */
#include "engine/render/gl/Readback.h"

#include "engine/render/gl/GlApi.h"

#include <cstring>

#include "engine/render/gl/RenderTexture.h"

namespace engine::gl {

std::vector<uint8_t> ReadPixelsRgba(unsigned framebuffer, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  GLint previousRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // The default framebuffer has no colour attachments and other framebuffers have no back buffer,
  // so each needs its own name.
  glReadBuffer(framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(rowBytes * height);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));

  std::vector<uint8_t> topDown(bottomUp.size());
  // With height 3, output row 0 comes from row 2 and row 2 from row 0.
  for (int row = 0; row < height; ++row)
    std::memcpy(&topDown[rowBytes * row], &bottomUp[rowBytes * (height - 1 - row)], rowBytes);
  return topDown;
}

std::vector<uint8_t> ReadPixelsRgba(const RenderTexture& target) {
  if (!target.IsValid()) return {};
  target.Resolve();
  return ReadPixelsRgba(target.ResolvedFramebuffer(), 0, 0, target.Width(), target.Height());
}

}  // namespace engine::gl
