// The GL object owners: programs, meshes, render textures, readback, PNG files.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <glm/gtc/matrix_transform.hpp>
#include "engine/scene/AssetDatabase.h"
#include "engine/render/Texture.h"

#include "GlTestContext.h"
#include "engine/core/Log.h"
#include "engine/render/gl/GlError.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/Png.h"
#include "engine/render/gl/Readback.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/ShaderSource.h"
#include "engine/render/gl/UniformSet.h"

using namespace engine::gl;
using testgl::Near;
using testgl::Pixel;
using testgl::ToBytes;

namespace {

// Tests that issue GL calls run on this fixture. Those that only write and read PNG files use
// plain TEST, so they do not depend on a context.
class GlObjects : public testgl::GlTest {};

// The smallest source the tests share. Both uniforms stand ahead of the stage markers, because one
// is read by the fragment stage and the other by the vertex stage. Line positions matter: the
// assignment to o is on the ninth line, and the compile error test looks for that number.
const char* kPlain =
    "// Test/Plain\n"
    "uniform vec4 _Color;\n"
    "uniform mat4 u_ViewProjection;\n"
    "@vertex\n"
    "layout(location = 0) in vec3 a_Position;\n"
    "void main() { gl_Position = u_ViewProjection * vec4(a_Position, 1.0); }\n"
    "@fragment\n"
    "out vec4 o;\n"
    "void main() { o = _Color; }\n";

// The process id keeps test programs running at the same time off each other's files. Within one
// process the same name gives the same path, so every test picks its own names and removes what it
// wrote.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("quindle-" + std::to_string(getpid()) + "-" + name)).string();
}

}  // namespace

TEST_F(GlObjects, CompileErrorsNameTheShaderStageAndFileLine) {
  ShaderSource source;
  std::string error;
  // Swaps the 11 characters of "o = _Color;" for a name that is never declared. The text still
  // splits into stages, so parsing succeeds and only the compiler can object. If kPlain loses that
  // statement, find gives npos and replace throws.
  const std::string broken = std::string(kPlain).replace(std::string(kPlain).find("o = _Color;"), 11, "o = nope;");
  ASSERT_TRUE(ParseShaderSource(broken, "broken.glsl", source, error));
  ShaderProgram program;
  EXPECT_FALSE(program.Build(source, error));
  EXPECT_FALSE(program.IsValid());
  // rfind with position 0 looks only at the start of the text, so this asks that the message
  // begins with these words.
  EXPECT_EQ(error.rfind("shader Test/Plain: fragment stage does not compile:\n", 0), 0u) << error;
  EXPECT_NE(error.find("nope"), std::string::npos) << error;
  // The faulty line is the second after @fragment but the ninth of the whole text, so the reported
  // number has to count from the top of the file.
  EXPECT_NE(error.find(":9("), std::string::npos) << "line 9 of the file: " << error;

  // Stages that compile but do not link (the stages disagree on a varying).
  EXPECT_FALSE(program.Build("Test/Unlinked",
                             "#version 330 core\nout float v_X;\nvoid main() { v_X = 1.0; gl_Position = vec4(0.0); }\n",
                             "#version 330 core\nin vec4 v_X;\nout vec4 o;\nvoid main() { o = v_X; }\n", error));
  EXPECT_EQ(error.rfind("shader Test/Unlinked: does not link:\n", 0), 0u) << error;
}

TEST_F(GlObjects, UniformLocationsAreCachedAndUnknownNamesIgnored) {
  ShaderSource source;
  std::string error;
  ASSERT_TRUE(ParseShaderSource(kPlain, "plain.glsl", source, error));
  ShaderProgram program;
  ASSERT_TRUE(program.Build(source, error)) << error;
  EXPECT_TRUE(program.HasUniform("_Color"));
  EXPECT_EQ(program.Location("_Color"), program.Location("_Color"));
  EXPECT_FALSE(program.HasUniform("_NotThere"));
  // Setting a name the program lacks must be a silent no-op. The GL error count below would show a
  // call that went wrong.
  program.SetFloat("_NotThere", 1.0f);
  program.SetVector4("_Color", glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(LogGlErrors("UniformLocations"), 0);
  GLfloat value[4] = {};
  // Reads the value back from the program object itself, which proves that the setter reached this
  // program although the test never calls glUseProgram.
  glGetUniformfv(program.Id(), program.Location("_Color"), value);
  EXPECT_EQ(value[0], 1.0f);
  // A moved-from program owns nothing; the new owner still works.
  ShaderProgram moved = std::move(program);
  EXPECT_FALSE(program.IsValid());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
  EXPECT_TRUE(moved.HasUniform("_Color"));
}

TEST_F(GlObjects, MeshUploadRefusesInconsistentArrays) {
  engine::LogCapture capture;
  MeshArrays good;
  good.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  good.indices = {0, 1, 2};
  GpuMesh mesh;
  // A good mesh goes in first, so that each refused upload below has something to leave standing:
  // its 3 indices.
  ASSERT_TRUE(mesh.Upload(good));
  struct Case {
    const char* what;
    MeshArrays arrays;
    const char* log;
  };
  // Each copy breaks one rule only, so a refusal can have just one cause: one normal for three
  // positions, index 3 where 0 to 2 exist, and two indices where triangles need threes. Leaving
  // normals out altogether is allowed, as the good mesh shows.
  MeshArrays shortNormals = good, badIndex = good, notTriangles = good;
  shortNormals.normals = {{0, 0, 1}};
  badIndex.indices = {0, 1, 3};
  notTriangles.indices = {0, 1};
  const Case cases[] = {
      {"normals", shortNormals,
       "GpuMesh: Upload: normals has a different length than positions (3); mesh left unchanged."},
      {"index", badIndex, "GpuMesh: Upload: index 3 is past the last vertex (3 vertices); mesh left unchanged."},
      {"count", notTriangles, "GpuMesh: Upload: index count 2 is not a multiple of 3; mesh left unchanged."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(mesh.Upload(c.arrays)) << c.what;
    // The capture keeps the lines of earlier cases too. The three texts differ, so no case can
    // pass on another's message.
    EXPECT_TRUE(capture.Contains(c.log)) << c.what;
    EXPECT_EQ(mesh.IndexCount(), 3u) << "the previous mesh stays";
  }
}

TEST_F(GlObjects, MultisampledTargetResolvesEdgesAndKeepsInteriorsExact) {
  ShaderSource source;
  std::string error;
  ASSERT_TRUE(ParseShaderSource(kPlain, "plain.glsl", source, error));
  ShaderProgram program;
  ASSERT_TRUE(program.Build(source, error)) << error;
  MeshArrays quad;
  // Right edge at world x 0.51: pixel column 48 is 32% covered.
  quad.positions = {{-0.51f, -0.51f, 0}, {0.51f, -0.51f, 0}, {0.51f, 0.51f, 0}, {-0.51f, 0.51f, 0}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  GpuMesh mesh;
  ASSERT_TRUE(mesh.Upload(quad));
  const glm::vec4 color(0.2f, 0.6f, 1.0f, 1.0f);
  // Draws the same quad at a given sample count. The target dies with the call, so the pixels are
  // read back before it returns.
  auto render = [&](int samples) {
    RenderTexture target;
    EXPECT_TRUE(target.Create(64, 64, samples));
    target.Bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The projection spreads world -1 to 1 over 64 pixels, so x = 0.51 lands at (0.51 + 1) / 2 *
    // 64 = 48.32.
    program.SetMatrix4("u_ViewProjection", glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
    program.SetVector4("_Color", color);
    mesh.Draw();
    return ReadPixelsRgba(target);
  };
  const auto single = render(1), multi = render(4);
  EXPECT_TRUE(Near(Pixel(single, 64, 32, 32), ToBytes(color), 0));
  EXPECT_TRUE(Near(Pixel(multi, 64, 32, 32), ToBytes(color), 0));
  // The centre of column 48 lies at 48.5, just right of the edge at 48.32, so a single sample
  // there sees the black background.
  EXPECT_EQ(Pixel(single, 64, 48, 32).z, 0) << "one sample at the pixel centre misses the quad";
  // With one, two or three of four samples covered, the blue would average about 64, 128 or 191.
  // Where the samples sit is up to the driver, so the bounds only rule out an edge that is fully
  // empty or fully covered.
  const int edge = Pixel(multi, 64, 48, 32).z;
  EXPECT_GT(edge, 20);
  EXPECT_LT(edge, 235);
}

TEST_F(GlObjects, RenderTextureRefusesEmptySizesAndResizes) {
  engine::LogCapture capture;
  RenderTexture target;
  EXPECT_FALSE(target.Create(0, 16));
  EXPECT_TRUE(capture.Contains("RenderTexture: Create: size 0x16 is empty; nothing made."));
  EXPECT_FALSE(target.IsValid());
  ASSERT_TRUE(target.Create(16, 8, 4));
  ASSERT_TRUE(target.Resize(32, 24));
  EXPECT_EQ(target.Width(), 32);
  // Resize is given only a width and a height, so the sample count has to carry over from Create.
  EXPECT_EQ(target.Samples(), 4);
  // Reading a multisampled target gives one RGBA value a pixel, 3072 bytes here, and not one for
  // each of its 4 samples.
  EXPECT_EQ(ReadPixelsRgba(target).size(), 32u * 24u * 4u);
}

TEST_F(GlObjects, WindowBackBufferReadsBackTopRowFirst) {
  engine::Window& window = testgl::SharedWindow();
  const int w = window.DrawableWidth(), h = window.DrawableHeight();
  ASSERT_GT(w, 0);
  RenderTexture::BindDefault(w, h);
  // glClear obeys the scissor box, which lets two clears paint two areas without a shader. The
  // full clear has to come first or it would wipe the strip.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, w, h);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, h - 4, w, 4);  // GL's y runs upwards: this is the top strip
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The scissor test is context state. Left on, it would confine later clears to the strip.
  glDisable(GL_SCISSOR_TEST);
  const auto pixels = ReadPixelsRgba(0, 0, 0, w, h);
  // With h = 64 the strip covers GL rows 60 to 63, which come back as image rows 0 to 3. A
  // readback that forgot to flip would give blue here.
  EXPECT_TRUE(Near(Pixel(pixels, w, 1, 0), glm::u8vec4(255, 0, 0, 255), 0));
  EXPECT_TRUE(Near(Pixel(pixels, w, 1, h - 1), glm::u8vec4(0, 0, 255, 255), 0));
}

TEST(Png, WrittenImageReadsBackIdentically) {
  const int w = 5, h = 3;
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  // 37 is odd, so the 60 bytes are all different modulo 256, and any swapped channel, pixel or row
  // shows up. Alpha varies as well, which catches colours being multiplied by it.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::string path = TempPath("roundtrip.png");
  std::string error;
  ASSERT_TRUE(WritePng(path, w, h, rgba, &error)) << error;
  int rw = 0, rh = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadPng(path, rw, rh, back, &error)) << error;
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  EXPECT_EQ(back, rgba);
  std::filesystem::remove(path);
}

TEST(Png, FailuresSayWhatAndWhere) {
  std::string error;
  // One byte short of 2 * 2 * 4 = 16.
  EXPECT_FALSE(WritePng(TempPath("short.png"), 2, 2, std::vector<uint8_t>(15), &error));
  EXPECT_NE(error.find("2x2 image needs 16 bytes, got 15"), std::string::npos) << error;
  // The buffer has the right size this time, so only opening the file can fail.
  EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", 1, 1, std::vector<uint8_t>(4), &error));
  EXPECT_EQ(error.rfind("/nonexistent-folder/x.png: cannot write PNG", 0), 0u) << error;
  int w, h;
  std::vector<uint8_t> rgba;
  const std::string notPng = TempPath("not.png");
  { std::ofstream(notPng) << "hello"; }
  EXPECT_FALSE(ReadPng(notPng, w, h, rgba, &error));
  EXPECT_EQ(error.rfind(notPng + ": cannot read PNG", 0), 0u) << error;
  std::filesystem::remove(notPng);
}

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit. The term 0u - (c & 1u) is all ones when
// the low bit is set and zero otherwise, so it applies the polynomial without a branch. Zero bytes
// give 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

}  // namespace

// A cut file says so once, without libpng's bare "Read Error"; a header that
// claims a huge image is refused before its pixels are asked for.
TEST(Png, CutFilesAndHugeHeadersAreRefusedWithOneClearLine) {
  const std::string good = TempPath("good.png");
  ASSERT_TRUE(WritePng(good, 16, 16, std::vector<uint8_t>(size_t{16} * 16 * 4, 200)));
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The cut and the header edits below index into these bytes, so the file must be longer than 40.
  ASSERT_GT(bytes.size(), 40u);
  const std::string cut = TempPath("cut.png");
  // 40 bytes hold the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of the next chunk. The
  // header therefore reads well and the file ends after it. The temporary stream closes at the end
  // of the statement, so the data is on disk before ReadPng runs.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);
  std::vector<uint8_t> huge = bytes;
  // Width starts at byte 16, after the signature (8), the chunk length (4) and the type (4);
  // height follows at 20. 0xea60 is 60000.
  for (int i : {16, 20}) {  // IHDR width and height, big-endian: 60000 x 60000
    huge[i] = 0;
    huge[i + 1] = 0;
    huge[i + 2] = 0xea;
    huge[i + 3] = 0x60;
  }
  // The checksum must match the edited header, or the file could be refused as corrupt before its
  // size is looked at. It runs from byte 12 to 28 and is stored from byte 29, highest byte first.
  const uint32_t crc = Crc32(&huge[12], 17);  // over "IHDR" and its 13 bytes
  for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  const std::string big = TempPath("big.png");
  std::ofstream(big, std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), std::streamsize(huge.size()));

  int w, h;
  std::vector<uint8_t> rgba;
  std::string error;
  EXPECT_FALSE(ReadPng(cut, w, h, rgba, &error));
  // Comparing the whole text, not a part of it, is what shows that nothing else was added to the
  // message.
  EXPECT_EQ(error, cut + ": cannot read PNG (the file ends before the image does)");
  EXPECT_FALSE(ReadPng(big, w, h, rgba, &error));
  EXPECT_EQ(error, big + ": the image is 60000 x 60000 pixels, more than the 8192 x 8192 an image may have");
  // As an asset, the line names the file once, by its place in the assets.
  {
    engine::LogCapture log;
    // The database is rooted at the temporary folder, so the bare file name is the asset's path
    // and the name expected in the log.
    engine::AssetDatabase assets(std::filesystem::path(cut).parent_path().string());
    EXPECT_EQ(assets.Load<engine::Texture>(std::filesystem::path(cut).filename().string()), nullptr);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{"Texture: " + std::filesystem::path(cut).filename().string() +
                                       ": cannot read PNG (the file ends before the image does)"});
  }
  for (const std::string& p : {good, cut, big}) std::filesystem::remove(p);
}

// A palette image whose pixels name colours past the end of its palette
// was read with those pixels black, without a word; a sound one still reads.
TEST(Png, PaletteIndicesPastThePaletteAreRefused) {
  // Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while
  // the checksum covers type and data, hence start is taken after the length and 4 is added to the
  // size.
  auto chunk = [](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(data.size() >> (24 - 8 * k)));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = Crc32(&out[start], data.size() + 4);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * k)));
  };
  // Builds a 4 x 2 palette image whose third pixel in both rows has the given index. It is put
  // together by hand so that an index outside the palette can be written.
  auto palettePng = [&](uint8_t third) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < 2; ++y) rows.insert(rows.end(), {0, 0, 1, third, 1});  // filter byte, four indices
    std::vector<uint8_t> packed(compressBound(rows.size()));
    // compress reads packedSize as the room available and overwrites it with the bytes used, so
    // the buffer is trimmed to it afterwards.
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, rows.data(), rows.size());
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width 4, height 2, 8 bits an index, colour type 3 (palette).
    chunk(png, "IHDR", {0, 0, 0, 4, 0, 0, 0, 2, 8, 3, 0, 0, 0});
    // Two colours, red and green, so only indices 0 and 1 are valid.
    chunk(png, "PLTE", {255, 0, 0, 0, 255, 0});
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
  };
  const std::string good = TempPath("palette.png"), bad = TempPath("palette-bad.png");
  for (auto [path, third] : {std::pair{good, uint8_t{0}}, std::pair{bad, uint8_t{200}}}) {
    const std::vector<uint8_t> png = palettePng(third);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(ReadPng(good, w, h, rgba, &error)) << error;
  EXPECT_EQ(w, 4);
  // Indices 0 and 1 become red and green. The file has no transparency chunk, so alpha is filled
  // in as 255.
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8),
            (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
  EXPECT_FALSE(ReadPng(bad, w, h, rgba, &error));
  // Both rows hold the bad index at x = 2; the message names the first one met, in row 0.
  EXPECT_EQ(error, bad + ": the pixel at (2, 0) names colour 200 of a palette of 2");
  for (const std::string& p : {good, bad}) std::filesystem::remove(p);
}

TEST_F(GlObjects, RenderedFrameSurvivesAPngRoundTrip) {
  RenderTexture target;
  ASSERT_TRUE(target.Create(32, 16));
  target.Bind();
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glScissor(0, 0, 32, 16);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  // GL rows 8 to 15 of 16 are image rows 0 to 7, so the block covers the top left 10 x 8 pixels.
  glScissor(0, 8, 10, 8);  // top-left block
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  const auto pixels = ReadPixelsRgba(target);
  const std::string path = TempPath("frame.png");
  ASSERT_TRUE(WritePng(path, 32, 16, pixels));
  int w = 0, h = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadPng(path, w, h, back));
  EXPECT_EQ(back, pixels);
  // 0.5 * 255 is 127.5, which may round either way, so this check keeps the default tolerance. The
  // other colour falls on whole bytes (51, 102, 153) and must match exactly.
  EXPECT_TRUE(Near(Pixel(back, 32, 0, 0), glm::u8vec4(255, 128, 0, 255)));
  EXPECT_TRUE(Near(Pixel(back, 32, 31, 15), glm::u8vec4(51, 102, 153, 255), 0));
  std::filesystem::remove(path);
}

// The web build compiles the same shader files as GLSL ES 3.00, which
// refuses much that desktop GLSL takes (implicit int to float, missing
// precisions, sampler2DMS). A desktop context with ES 3.0 compatibility
// compiles that variant, so every shader and every pass the renderer can ask
// for in ES is checked here, without a browser.
TEST_F(GlObjects, EveryShaderBuildsAsGlslEs) {
  if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility")) GTEST_SKIP() << "the context cannot compile GLSL ES 3.00";
  ShaderLibrary es(ShaderLibrary::DefaultDirectory(), ShaderDialect::Es);
  // Scan fills the library before Names is asked. The lower bound keeps the loop below from
  // passing because it found no shaders.
  ASSERT_GT(es.Scan(), 10);
  // The passes of the shaders built once per pass; the samples-reading
  // passes of the post-processing (5, 32 and on) are desktop-only.
  const std::map<std::string, std::vector<int>> passes = {
      {"Quindle/PostProcess", {0, 1, 2, 3, 4, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}},
      {"Quindle/HighlightBlur", {0, 1, 2, 6}},
  };
  engine::LogCapture log;
  for (const std::string& name : es.Names()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(es.Source(name)->fragment.rfind("#version 300 es\n", 0), 0u);
    // With every switch off too: code left out must leave valid GLSL.
    const unsigned allOff = (1u << es.Source(name)->switches.size()) - 1;
    if (allOff != 0) {
      EXPECT_NE(es.Program(name, 0, allOff), nullptr) << "every switch off";
    }
    auto it = passes.find(name);
    if (it == passes.end()) {
      EXPECT_NE(es.Program(name), nullptr);
      continue;
    }
    for (int pass : it->second) EXPECT_NE(es.Program(name, pass), nullptr) << "pass " << pass;
  }
  // Turns every error logged during the builds into a failure of its own, so the compiler's text
  // appears in the test output beside the null program.
  for (const std::string& line : log.Texts(engine::LogLevel::Error)) ADD_FAILURE() << line;
}
