// What the game's shaders draw, read back pixel by pixel.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "GlTestContext.h"
#include "engine/render/gl/FullScreenPass.h"
#include "engine/render/gl/GlError.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/Readback.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/Texture2D.h"
#include "engine/render/gl/UniformSet.h"

using namespace engine::gl;
using testgl::Near;
using testgl::Pixel;
using testgl::ToBytes;

namespace {

// The pixel positions in the tests below are worked out for this size. A pixel's centre lies at
// (column + 0.5) / 32 - 1 in world x and at 1 - (row + 0.5) / 32 in world y, so another size means
// recomputing them.
constexpr int kSize = 64;
// Transparent black. The surfaces drawn here are expected with alpha 1, so an untouched pixel
// differs from them in alpha even where the colour is dark.
const glm::vec4 kClear(0.0f, 0.0f, 0.0f, 0.0f);

// A square in the XY plane facing +Z, half-size `half` world units.
MeshArrays Quad(float half, glm::u8vec4 color = glm::u8vec4(255)) {
  // The corners run counter-clockwise as seen from +Z, and v grows with y, so uv (0, 1) is the
  // top-left corner. Both triangles share the diagonal from corner 0 to corner 2.
  MeshArrays m;
  m.positions = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
  m.normals.assign(4, glm::vec3(0, 0, 1));
  m.colors.assign(4, color);
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// An orthographic camera at +Z looking down -Z: world x, y in -1..1 fill the
// 64x64 target, 32 pixels per world unit.
glm::mat4 OrthoViewProjection() {
  // The eye at z = 5 puts the quad's plane at depth 5, between the near and far planes, so a quad
  // turned about its centre is not clipped.
  return glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f) *
         glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
}

class ShaderOutput : public testgl::GlTest {
 protected:
  void SetUp() override {
    testgl::GlTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone. Without this
    // check the lines below would create GL objects after a set-up that did not finish.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(target_.Create(kSize, kSize));
    ASSERT_TRUE(pass_.Create());
    Clear(kClear);
  }

  const ShaderProgram& Program(const char* name) {
    const ShaderProgram* program = testgl::Shaders().Program(name, 0, switchesOff_);
    EXPECT_NE(program, nullptr) << name;
    static ShaderProgram invalid;
    return program ? *program : invalid;
  }
  UniformSet Defaults(const char* name) { return UniformSet::FromDefaults(*testgl::Shaders().Source(name)); }

  // Leaves the chosen target bound. Depth is cleared together with colour, so the next mesh is not
  // tested against the previous one.
  void Clear(const glm::vec4& color, RenderTexture* target = nullptr) {
    (target ? *target : target_).Bind();
    glClearColor(color.x, color.y, color.z, color.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // With the default arguments the quad stays at the origin and the light falls straight on it,
  // which gives a lit face. An ASSERT that fails here ends this helper, not the calling test.
  void DrawMesh(const char* shader, const UniformSet& uniforms, const MeshArrays& arrays,
                const glm::mat4& model = glm::mat4(1.0f), const glm::vec3& toLight = glm::vec3(0, 0, 1),
                RenderTexture* target = nullptr) {
    RenderTexture& t = target ? *target : target_;
    t.Bind();
    GpuMesh mesh;
    ASSERT_TRUE(mesh.Upload(arrays));
    const ShaderProgram& program = Program(shader);
    uniforms.Apply(program);
    program.SetMatrix4("u_ObjectToWorld", model);
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling. For
    // a pure rotation it equals the rotation itself, and taking the 3x3 part drops the
    // translation.
    program.SetMatrix3("u_NormalToWorld", glm::inverseTranspose(glm::mat3(model)));
    program.SetMatrix4("u_ViewProjection", OrthoViewProjection());
    // Normalised here so that cases can give rough directions: (0.9, 0.3, 0.1) has length 0.95,
    // not 1.
    program.SetVector3("u_MainLightDirection", glm::normalize(toLight));
    program.SetVector2("u_ScreenSize", glm::vec2(t.Width(), t.Height()));
    // Depth testing is context-wide state, so it is on just for this draw and does not carry over
    // into full-screen passes.
    glEnable(GL_DEPTH_TEST);
    mesh.Draw();
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(LogGlErrors("ShaderOutput::DrawMesh"), 0);
  }

  // No mesh or camera position is passed: the inverse view-projection is what ties a pixel of the
  // full-screen grid to a direction in the world. It is set on the program directly, apart from
  // the material's own uniforms.
  void DrawSky(const UniformSet& uniforms, const glm::mat4& viewProjection) {
    target_.Bind();
    const ShaderProgram& program = Program("Quindle/Sky");
    program.SetMatrix4("u_InverseViewProjection", glm::inverse(viewProjection));
    pass_.DrawGrid(program, uniforms, 24);  // as the renderer draws it
  }

  std::vector<uint8_t> Pixels() { return ReadPixelsRgba(target_); }

  RenderTexture target_;
  FullScreenPass pass_;
  unsigned switchesOff_ = 0;  // the switches Program builds without
};

}  // namespace

TEST_F(ShaderOutput, FlatShowsExactColourOnLitFacesAndShadowColourOnTurnedFaces) {
  const glm::vec4 color(0.2f, 0.4f, 0.6f, 1.0f);
  const glm::vec4 shadow(0.05f, 0.1f, 0.3f, 1.0f);
  const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(50.0f), glm::vec3(0, 1, 0));
  struct Case {
    const char* what;
    glm::vec3 toLight;
    glm::mat4 model;
    glm::u8vec4 vertexColor;
    glm::vec4 expected;
  };
  const Case cases[] = {
      {"light straight on", {0, 0, 1}, glm::mat4(1.0f), glm::u8vec4(255), color},
      // No gradient: a grazing light still gives the full material colour.
      {"grazing light", {0.9f, 0.3f, 0.1f}, glm::mat4(1.0f), glm::u8vec4(255), color},
      {"light from behind", {0, 0, -1}, glm::mat4(1.0f), glm::u8vec4(255), shadow},
      // The face's normal turns with the object: (sin 50, 0, cos 50).
      {"turned towards the light", {1, 0, 0}, turned, glm::u8vec4(255), color},
      {"turned away from the light", {-1, 0, 0}, turned, glm::u8vec4(255), shadow},
      {"vertex colour",
       {0, 0, 1},
       glm::mat4(1.0f),
       glm::u8vec4(128, 255, 64, 255),
       color * glm::vec4(128 / 255.0f, 1.0f, 64 / 255.0f, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear(kClear);
    UniformSet uniforms = Defaults("Quindle/Flat");
    uniforms.SetColor("_Color", color);
    uniforms.SetColor("_ColorShadow", shadow);
    DrawMesh("Quindle/Flat", uniforms, Quad(0.5f, c.vertexColor), c.model, c.toLight);
    const auto pixels = Pixels();
    EXPECT_TRUE(Near(Pixel(pixels, kSize, 32, 32), ToBytes(c.expected)));
    EXPECT_TRUE(Near(Pixel(pixels, kSize, 2, 2), ToBytes(kClear), 0)) << "outside the quad";
  }
}

// Code a switch leaves out must change nothing at the value it is left out
// for: each program without it draws what the whole program draws there,
// pixel for pixel (lit and shadow faces, vertex colours, emission, the
// assist's table holding the surface's colour).
TEST_F(ShaderOutput, ProgramsWithoutASwitchDrawWhatTheWholeProgramDrawsAtItsValue) {
  for (const char* name : {"Quindle/Flat", "Quindle/Mirror"}) {
    SCOPED_TRACE(name);
    const ShaderSource& source = *testgl::Shaders().Source(name);
    ASSERT_GE(source.switches.size(), 2u);
    const glm::vec4 colour(0.9f, 0.4f, 0.3f, 1.0f);
    UniformSet uniforms = Defaults(name);
    uniforms.SetColor("_Color", colour);
    uniforms.SetColor("_ColorShadow", glm::vec4(0.3f, 0.1f, 0.1f, 1.0f));
    uniforms.SetColor("_ColorTransition", glm::vec4(0.1f, 0.8f, 0.2f, 1.0f));
    uniforms.SetFloat("_Emission", 0.3f);
    uniforms.SetFloat("_BlendCue", 1);
    uniforms.SetVector("_BlendCueBoxMin", glm::vec4(-0.5f, -0.5f, -0.1f, 0));
    uniforms.SetVector("_BlendCueBoxMax", glm::vec4(0.5f, 0.5f, 0.1f, 0));
    uniforms.SetVector("u_ColourAssist0", glm::vec4(glm::vec3(colour), 1));
    for (const ShaderSwitch& sw : source.switches) uniforms.SetFloat(sw.uniform, sw.offValue);
    const unsigned all = (1u << source.switches.size()) - 1;
    auto draw = [&](unsigned off) {
      switchesOff_ = off;
      Clear(kClear);
      const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(40.0f), glm::vec3(0, 1, 0));
      DrawMesh(name, uniforms, Quad(0.5f, glm::u8vec4(200, 255, 128, 255)), glm::mat4(1.0f), {0.3f, 0.2f, 1});
      DrawMesh(name, uniforms, Quad(0.3f), glm::translate(turned, glm::vec3(0.5f, 0.5f, 0.5f)), {-1, 0, 0});
      switchesOff_ = 0;
      return Pixels();
    };
    const std::vector<uint8_t> whole = draw(0);
    for (unsigned off = 1; off <= all; off = off == all ? all + 1 : std::min(off << 1, all)) {
      EXPECT_EQ(draw(off), whole) << "switches off: " << off;
    }
  }
}

TEST_F(ShaderOutput, FlatLitColourIsExactForManyMaterialColours) {
  // The blending test compares material colours with what is seen; every
  // channel value must survive the trip through the shader.
  for (int step = 0; step <= 255; step += 17) {
    // Sixteen steps from 0 to 255: red rises while green falls, and blue jumps about, for example
    // step 51 gives 357 % 256 = 101. Each value is a whole number of 255ths, so an 8-bit target
    // can hold it exactly and the tolerance below is 0.
    const glm::vec4 color(step / 255.0f, (255 - step) / 255.0f, ((step * 7) % 256) / 255.0f, 1.0f);
    Clear(kClear);
    UniformSet uniforms = Defaults("Quindle/Flat");
    uniforms.SetColor("_Color", color);
    DrawMesh("Quindle/Flat", uniforms, Quad(0.5f));
    EXPECT_TRUE(Near(Pixel(Pixels(), kSize, 40, 25), ToBytes(color), 0)) << "step " << step;
  }
}

TEST_F(ShaderOutput, FlatGeometryVisibilityHidesAndThinsTheSurface) {
  const glm::vec4 color(0.8f, 0.2f, 0.4f, 1.0f);
  // Returns the share of sampled pixels that show the surface colour. The 24x24 block lies inside
  // the quad, which covers pixels 16 to 47 both ways, so a pixel that does not match is a hole in
  // the surface and not its outside.
  auto drawnShare = [&](float visibility) {
    Clear(kClear);
    UniformSet uniforms = Defaults("Quindle/Flat");
    uniforms.SetColor("_Color", color);
    uniforms.SetFloat("_GeometryVisibility", visibility);
    DrawMesh("Quindle/Flat", uniforms, Quad(0.5f));
    const auto pixels = Pixels();
    int drawn = 0, total = 0;
    for (int y = 20; y < 44; ++y)
      for (int x = 20; x < 44; ++x, ++total) drawn += Near(Pixel(pixels, kSize, x, y), ToBytes(color)) ? 1 : 0;
    return static_cast<double>(drawn) / total;
  };
  // The ends can be compared exactly, being 0 / 576 and 576 / 576. The middle value may stray by
  // 0.07, about 40 of the 576 pixels.
  EXPECT_EQ(drawnShare(0.0f), 0.0);
  EXPECT_EQ(drawnShare(1.0f), 1.0);
  EXPECT_NEAR(drawnShare(0.5f), 0.5, 0.07);
}

TEST_F(ShaderOutput, FlatColourSpreadShowsTransitionColourWithinTheRadius) {
  const glm::vec4 color(0.2f, 0.4f, 0.6f, 1.0f);
  const glm::vec4 next(0.9f, 0.7f, 0.1f, 1.0f);
  UniformSet uniforms = Defaults("Quindle/Flat");
  uniforms.SetColor("_Color", color);
  uniforms.SetColor("_ColorTransition", next);
  // The centre is in world space: column 19 is about 0.02 away from it, inside the radius of 0.3,
  // and column 45 about 0.82 away, outside.
  uniforms.SetVector("_TransitionWorldPos", glm::vec4(-0.4f, 0.0f, 0.0f, 0.0f));
  uniforms.SetFloat("_TransitionRadius", 0.3f);
  DrawMesh("Quindle/Flat", uniforms, Quad(0.8f));
  auto pixels = Pixels();
  // Pixel column 19 is world x = -0.39, column 45 is x = +0.42.
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 19, 32), ToBytes(next)));
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 45, 32), ToBytes(color)));
  // Radius 0 (the resting value) shows no spread at its very centre.
  uniforms.SetFloat("_TransitionRadius", 0.0f);
  // The next quad has the same depth as the one already drawn. Under GL's default less-than test
  // it would be rejected, and the old picture would be read again.
  Clear(kClear);
  DrawMesh("Quindle/Flat", uniforms, Quad(0.8f));
  pixels = Pixels();
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 19, 32), ToBytes(color)));

  // A face turned from the light shows the spread too, darkened as its own
  // shadow colour darkens its colour (here to half), so a spread (a hint's
  // white closing in) reads on shadowed walls as well; outside it the shadow
  // colour stays.
  const glm::vec4 shadow = color * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
  uniforms.SetColor("_ColorShadow", shadow);
  uniforms.SetFloat("_TransitionRadius", 0.3f);
  Clear(kClear);
  DrawMesh("Quindle/Flat", uniforms, Quad(0.8f), glm::mat4(1.0f), {0, 0, -1});
  pixels = Pixels();
  // The spread colour is halved like the surface: (0.9, 0.7, 0.1) becomes (0.45, 0.35, 0.05).
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 19, 32), ToBytes(next * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f))));
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 45, 32), ToBytes(shadow)));
}

TEST_F(ShaderOutput, EmissionBrightensTowardsWhiteAndNegativeDims) {
  const glm::vec4 color(0.2f, 0.4f, 0.6f, 1.0f);
  // One helper serves both shaders, though each declares just some of these colours. Equal top and
  // bottom colours make the gradient flat, so the same result is expected from either.
  auto seen = [&](const char* shader, float emission) {
    Clear(kClear);
    UniformSet uniforms = Defaults(shader);
    uniforms.SetColor("_Color", color);
    uniforms.SetColor("_TopColor", color);
    uniforms.SetColor("_BottomColor", color);
    uniforms.SetFloat("_Emission", emission);
    DrawMesh(shader, uniforms, Quad(0.5f));
    return Pixel(Pixels(), kSize, 32, 32);
  };
  for (const char* shader : {"Quindle/Flat", "Quindle/Gradient"}) {
    SCOPED_TRACE(shader);
    // At rest the bytes are 51, 102 and 153, so the glow must exceed 91, 142 and 193. Mixing
    // towards white by a share t adds t * 0.8 to red but t * 0.4 to blue; adding one amount to all
    // channels would fail the last check.
    const glm::u8vec4 rest = seen(shader, 0.0f), glow = seen(shader, 1.0f), dim = seen(shader, -1.0f);
    EXPECT_TRUE(Near(rest, ToBytes(color)));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(glow[i], rest[i] + 40) << "channel " << i;
      EXPECT_LT(dim[i], rest[i]) << "channel " << i;
    }
    // Towards white: the darkest channel gains the most.
    EXPECT_GT(glow.x - rest.x, glow.z - rest.z);
  }
}

TEST_F(ShaderOutput, GradientRunsFromBottomColourAtItsStartUpToTopColour) {
  const glm::vec4 top(1.0f, 0.8f, 0.0f, 1.0f), bottom(0.0f, 0.2f, 1.0f, 1.0f);
  UniformSet uniforms = Defaults("Quindle/Gradient");
  uniforms.SetColor("_TopColor", top);
  uniforms.SetColor("_BottomColor", bottom);
  // The blend share is (y - start) / height, so the gradient runs from y = -0.5 to y = 0.5, while
  // the quad reaches from -1 to 1 and shows what lies beyond both ends.
  uniforms.SetFloat("_GradientYStartPos", -0.5f);
  uniforms.SetFloat("_GradientHeight", 1.0f);
  DrawMesh("Quindle/Gradient", uniforms, Quad(1.0f));
  const auto pixels = Pixels();
  // Rows from the top: row 0 is world y ~ 1 (past the end), row 63 is ~ -1
  // (below the start), row 32 is y = -0.016, about half way.
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 10, 0), ToBytes(top)));
  // The share here would be -0.48, and 1.48 in row 0, so both ends have to be clamped to show the
  // plain colours.
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 10, 63), ToBytes(bottom)));
  // Row 32 gives (-0.016 + 0.5) / 1 = 0.484.
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 10, 32), ToBytes(glm::mix(bottom, top, 0.484f)), 2));
}

TEST_F(ShaderOutput, SkyFollowsTheViewDirection) {
  const glm::vec4 color1(0.1f, 0.2f, 0.9f, 1.0f), color2(0.9f, 0.8f, 0.1f, 1.0f);
  UniformSet sky = Defaults("Quindle/Sky");
  sky.SetColor("_Color1", color1);
  sky.SetColor("_Color2", color2);
  const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
  // The camera stands away from the origin, so a sky that mixed its position into the direction
  // would show wrong colours.
  auto looking = [&](const glm::vec3& direction) {
    // lookAt needs an up vector that is not parallel to the view direction. Looking straight up or
    // down along Y would otherwise give a zero cross product and a matrix of NaNs.
    const glm::vec3 up = std::abs(direction.y) > 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return projection * glm::lookAt(glm::vec3(3, 1, 2), glm::vec3(3, 1, 2) + direction, up);
  };

  // Vertical gradient across a level view: a very wide horizontal camera
  // sees nearly straight down in its bottom row and up in its top row.
  DrawSky(sky, glm::perspective(glm::radians(170.0f), 1.0f, 0.1f, 100.0f) *
                   glm::lookAt(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
  auto pixels = Pixels();
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 32, 63), ToBytes(color1), 2)) << "bottom row";
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 32, 0), ToBytes(color2), 2)) << "top row";
  // Red is 0.1 in the bottom colour and 0.9 in the top one, so going down the column it may stay
  // level or fall, but not rise.
  for (int y = 1; y < kSize; ++y) EXPECT_LE(Pixel(pixels, kSize, 32, y).x, Pixel(pixels, kSize, 32, y - 1).x);

  struct Case {
    const char* what;
    float yaw, pitch, intensity, exponent;
    glm::vec3 view;
    glm::vec4 expected;
  };
  // At the horizon the share is 0.5, and exponent 2 turns it into 0.5 * 0.5 = 0.25. With yaw and
  // pitch 0 the axis points up; pitch 90 lays it along +Z, and yaw 90 then swings it to +X, which
  // leaves +Z at a right angle to it and so half way.
  const Case cases[] = {
      {"looking down", 0, 0, 1, 1, {0, -1, 0}, color1},
      {"looking up", 0, 0, 1, 1, {0, 1, 0}, color2},
      {"horizon is half way", 0, 0, 1, 1, {1, 0, 0}, glm::mix(color1, color2, 0.5f)},
      {"exponent 2 at the horizon", 0, 0, 1, 2, {1, 0, 0}, glm::mix(color1, color2, 0.25f)},
      {"intensity scales", 0, 0, 0.5f, 1, {0, 1, 0}, color2 * 0.5f},
      {"pitch 90 tilts the axis to +Z", 0, 90, 1, 1, {0, 0, 1}, color2},
      {"pitch 90, looking -Z", 0, 90, 1, 1, {0, 0, -1}, color1},
      {"yaw 90 turns the axis to +X", 90, 90, 1, 1, {1, 0, 0}, color2},
      {"yaw 90, looking +Z is half way", 90, 90, 1, 1, {0, 0, 1}, glm::mix(color1, color2, 0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UniformSet u = sky;
    u.SetFloat("_DirectionYaw", c.yaw);
    u.SetFloat("_DirectionPitch", c.pitch);
    u.SetFloat("_Intensity", c.intensity);
    u.SetFloat("_Exponent", c.exponent);
    DrawSky(u, looking(c.view));
    glm::vec4 expected = c.expected;
    // Halving the colour for the intensity case halves its alpha too, but the sky is expected to
    // stay opaque.
    expected.w = 1.0f;
    // The centre of pixel (32, 32) is about half a degree off the view axis, which the tolerance
    // of 2 has to absorb.
    EXPECT_TRUE(Near(Pixel(Pixels(), kSize, 32, 32), ToBytes(expected), 2));
  }
}

TEST_F(ShaderOutput, ScreenTransitionBlendsTheSourceTowardsTheColour) {
  // Source: top half red-ish, bottom half blue-ish, to see orientation too.
  std::vector<uint8_t> image(size_t{kSize} * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const glm::u8vec4 c = y < kSize / 2 ? glm::u8vec4(200, 40, 20, 255) : glm::u8vec4(10, 60, 240, 255);
      for (int i = 0; i < 4; ++i) image[(y * kSize + x) * 4 + i] = c[i];
    }
  Texture2D source;
  ASSERT_TRUE(source.Create(kSize, kSize, image, TextureFilter::Nearest));
  const glm::vec4 color(1.0f, 1.0f, 0.5f, 1.0f);
  for (float alpha : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(alpha);
    UniformSet u = Defaults("Quindle/ScreenTransition");
    u.SetColor("_Color", color);
    u.SetFloat("_Alpha", alpha);
    target_.Bind();
    pass_.Draw(Program("Quindle/ScreenTransition"), u, source.Id());
    const auto pixels = Pixels();
    const glm::vec4 top(200 / 255.0f, 40 / 255.0f, 20 / 255.0f, 1.0f),
        bottom(10 / 255.0f, 60 / 255.0f, 240 / 255.0f, 1.0f);
    EXPECT_TRUE(Near(Pixel(pixels, kSize, 5, 5), ToBytes(glm::mix(top, color, alpha))));
    EXPECT_TRUE(Near(Pixel(pixels, kSize, 60, 60), ToBytes(glm::mix(bottom, color, alpha))));
  }
}

TEST_F(ShaderOutput, ScreenSpaceTextureIsLaidOverTheScreenNotTheMesh) {
  // 2x2 texture: top-left red, top-right green, bottom-left blue, bottom-right white.
  const std::vector<uint8_t> image = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  Texture2D texture;
  ASSERT_TRUE(texture.Create(2, 2, image, TextureFilter::Nearest));
  UniformSet u = Defaults("Custom/Screen Space Texture");
  u.SetTexture("_MainTex", texture.Id());
  u.SetColor("_Color", glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
  // A small quad in the top-right quarter shows green, whatever its own uvs.
  const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f));
  DrawMesh("Custom/Screen Space Texture", u, Quad(0.3f), model);
  auto pixels = Pixels();
  // The quad covers world 0.2 to 0.8 both ways, so this pixel is near its middle, while the one in
  // the opposite quarter must stay clear.
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 48, 16), glm::u8vec4(0, 255, 0, 255)));
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 16, 48), ToBytes(kClear), 0));
  // The whole view, tinted.
  u.SetColor("_Color", glm::vec4(0.5f, 1.0f, 1.0f, 1.0f));
  // The target is not cleared in between, so the pixels checked below all lie outside the first
  // quad. The tint halves red: 255 becomes 128 in the red and white texels, and the blue texel,
  // having no red, keeps its value.
  DrawMesh("Custom/Screen Space Texture", u, Quad(1.0f));
  pixels = Pixels();
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 16, 16), glm::u8vec4(128, 0, 0, 255)));
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 16, 48), glm::u8vec4(0, 0, 255, 255)));
  EXPECT_TRUE(Near(Pixel(pixels, kSize, 48, 48), glm::u8vec4(128, 255, 255, 255)));
}

// The colour assist: a surface whose colour is in the table wears that
// entry's pattern, so the pattern goes wherever the colour goes; a colour
// not in the table, or the switch off, shows the plain colour.
TEST_F(ShaderOutput, FlatDrawsThePatternOfItsColourWhileTheColourAssistIsOn) {
  const glm::vec4 coral(0.9f, 0.4f, 0.3f, 1.0f), teal(0.2f, 0.6f, 0.6f, 1.0f), olive(0.5f, 0.5f, 0.1f, 1.0f);
  // Which pixels differ from the plain colour.
  auto ink = [&](const glm::vec4& colour, bool on) {
    Clear(kClear);
    UniformSet uniforms = Defaults("Quindle/Flat");
    uniforms.SetColor("_Color", colour);
    uniforms.SetFloat("u_ColourAssist", on ? 1.0f : 0.0f);
    uniforms.SetVector("u_ColourAssist0", glm::vec4(glm::vec3(coral), 2));  // dots
    uniforms.SetVector("u_ColourAssist1", glm::vec4(glm::vec3(teal), 5));   // bars
    for (int i = 2; i < 8; ++i) uniforms.SetVector("u_ColourAssist" + std::to_string(i), glm::vec4(0));
    DrawMesh("Quindle/Flat", uniforms, Quad(1.0f));
    const auto pixels = Pixels();
    std::vector<char> mask;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) mask.push_back(!Near(Pixel(pixels, kSize, x, y), ToBytes(colour)));
    return mask;
  };
  auto count = [](const std::vector<char>& m) { return std::count(m.begin(), m.end(), 1); };
  const auto dots = ink(coral, true), bars = ink(teal, true);
  EXPECT_GT(count(dots), kSize * kSize / 20);
  EXPECT_LT(count(dots), kSize * kSize / 2);
  EXPECT_GT(count(bars), kSize * kSize / 20);
  EXPECT_NE(dots, bars);
  // Bars ink whole rows, dots never do.
  auto fullRows = [](const std::vector<char>& m) {
    int rows = 0;
    for (int y = 0; y < kSize; ++y)
      rows += std::all_of(m.begin() + std::ptrdiff_t{y} * kSize, m.begin() + std::ptrdiff_t{y + 1} * kSize,
                          [](char c) { return c; });
    return rows;
  };
  EXPECT_GT(fullRows(bars), 0);
  EXPECT_EQ(fullRows(dots), 0);
  EXPECT_EQ(count(ink(olive, true)), 0) << "a colour without an entry";
  EXPECT_EQ(count(ink(coral, false)), 0) << "the assist off";
}

// The blend cue: an outline along the edges of the object's box for
// "something in front", a darker shadow side for "part out of view"; nothing
// at strength 0.
TEST_F(ShaderOutput, FlatDrawsTheBlendCues) {
  const glm::vec4 color(0.2f, 0.6f, 0.6f, 1.0f), shadow(0.1f, 0.3f, 0.3f, 1.0f);
  auto draw = [&](float cue, float strength, const glm::vec3& toLight) {
    Clear(kClear);
    UniformSet uniforms = Defaults("Quindle/Flat");
    uniforms.SetColor("_Color", color);
    uniforms.SetColor("_ColorShadow", shadow);
    uniforms.SetFloat("_BlendCue", cue);
    uniforms.SetFloat("_BlendCueStrength", strength);
    uniforms.SetVector("_BlendCueBoxMin", glm::vec4(-0.5f, -0.5f, 0, 0));
    uniforms.SetVector("_BlendCueBoxMax", glm::vec4(0.5f, 0.5f, 1, 0));  // the quad is its front face
    DrawMesh("Quindle/Flat", uniforms, Quad(0.5f), glm::mat4(1.0f), toLight);
    return Pixels();
  };
  // The quad spans pixels 16 to 47.
  auto outline = draw(1, 1, {0, 0, 1});
  EXPECT_TRUE(Near(Pixel(outline, kSize, 32, 32), ToBytes(color))) << "inside";
  const glm::u8vec4 edge = Pixel(outline, kSize, 16, 32);
  EXPECT_LT(edge.r + edge.g + edge.b, ToBytes(color).r + ToBytes(color).g + ToBytes(color).b - 40) << "on the edge";
  EXPECT_TRUE(Near(Pixel(draw(1, 0, {0, 0, 1}), kSize, 16, 32), ToBytes(color))) << "strength 0";
  // Out of view: the shadow side darkens, the lit side stays.
  EXPECT_TRUE(Near(Pixel(draw(2, 1, {0, 0, 1}), kSize, 32, 32), ToBytes(color)));
  EXPECT_TRUE(Near(Pixel(draw(2, 1, {0, 0, -1}), kSize, 32, 32), ToBytes(shadow * glm::vec4(0.7f, 0.7f, 0.7f, 1.0f))));
}
