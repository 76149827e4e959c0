#pragma once
// Test support for everything that needs a GL context.
//
// GlTest fixtures get a hidden 64x64 window with a current OpenGL 3.3
// context, shared by all tests of the process. Without DISPLAY the first use
// starts a private Xvfb (on a display number it picks itself, killed when
// the process ends); with neither a display nor Xvfb the tests are skipped
// with a message saying so. Mesa's software rasteriser is asked for, so
// results do not depend on a GPU.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Window.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/gl/ShaderLibrary.h"

namespace engine {
class Camera;
}

namespace testgl {

// Empty when a context is current; otherwise why there is none.
const std::string& ContextProblem();
// True when the reason is an environment without any display (skip), false
// when a display was there but the window or context failed (a real fault).
bool ContextSkippable();
// The window holding the shared context (valid inside a GlTest).
engine::Window& SharedWindow();
// The library of assets/shaders, scanned once.
engine::gl::ShaderLibrary& Shaders();

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A GlTest with its own runtime and a forward renderer, initialised, drawing
// `width` x `height` pixels (Screen says the same) with `msaaSamples`.
// Derived set-ups call RenderTest::SetUp first and return when it skipped or
// failed.
class RenderTest : public GlTest {
 protected:
  RenderTest(int width, int height, int msaaSamples = 4) : width_(width), height_(height), msaaSamples_(msaaSamples) {}
  void SetUp() override;

  // Draws one frame and reads the output image back (RGBA8, rows top first).
  std::vector<uint8_t> Render();
  // The pixel of `image` that the world point lands on through `camera`.
  glm::u8vec4 PixelOf(const std::vector<uint8_t>& image, const engine::Camera& camera,
                      const engine::Vector3& world) const;

  const int width_, height_, msaaSamples_;
  engine::Runtime rt_;
  engine::ForwardRenderer renderer_;
};

// RGBA8 of pixel (x, y) in an image of `width` pixels, rows top first.
glm::u8vec4 Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y);
// A float colour as the framebuffer should store it.
glm::u8vec4 ToBytes(const glm::vec4& color);
// Channel-wise |a - b| <= tolerance.
::testing::AssertionResult Near(const glm::u8vec4& actual, const glm::u8vec4& expected, int tolerance = 1);

}  // namespace testgl
