// The cache of linked programs: what a kept file must be to be used, and the
// round trip through the driver (a hit draws as the compiled program does; a
// change of source or driver, or a damaged file, compiles afresh).
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "GlTestContext.h"
#include "engine/core/Log.h"
#include "engine/render/gl/ProgramBinaryCache.h"
#include "engine/render/gl/ShaderProgram.h"
#include "support/ScratchFolder.h"

using namespace engine;
using namespace engine::gl;

namespace {

using Verdict = ProgramBinaryCache::Verdict;

// Three vertices made from gl_VertexID alone: ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3),
// one triangle that covers the whole window without a vertex buffer.
const char* kVertex =
    "#version 330 core\n"
    "void main() {\n"
    "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID >> 1) * 4 - 1);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// Halves the green channel, so the pixel read back tells this source apart from an edited one. The
// text 0.5 must stay in it: a test below searches for it to make the changed source.
const char* kFragment =
    "#version 330 core\n"
    "uniform vec4 _Color;\n"
    "out vec4 o;\n"
    "void main() { o = _Color * vec4(1.0, 0.5, 1.0, 1.0); }\n";

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next cache opens it; trunc lets a shorter write really shorten the file.
void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Needs no GL context: Serialize and Parse are tried on bytes in memory, with a made-up driver
// string and a made-up binary.
TEST(ProgramBinaryCacheFile, OnlyAWholeFileOfThisDriverAndSourceIsUsable) {
  const ProgramBinaryCache cache("/nonexistent", "Vendor\nRenderer\n4.5 Mesa", 1);
  ProgramBinaryCache::Entry entry{"Test/Cached", 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  const std::vector<std::uint8_t> file = cache.Serialize(entry, kVertex, kFragment);
  ProgramBinaryCache::Entry read;
  std::string why;
  ASSERT_EQ(cache.Parse(file, "Test/Cached", kVertex, kFragment, read, why), Verdict::Usable);
  EXPECT_EQ(read.name, entry.name);
  EXPECT_EQ(read.format, 7u);
  EXPECT_EQ(read.binary, entry.binary);

  // Sound files made for something else: rebuilt quietly.
  EXPECT_EQ(cache.Parse(file, "Test/Cached", kVertex, "changed", read, why), Verdict::OtherSource);
  // One character of the name differs while both sources match, so the name has to be compared as
  // well.
  EXPECT_EQ(cache.Parse(file, "Test-Cached", kVertex, kFragment, read, why), Verdict::OtherSource);
  const ProgramBinaryCache updated("Vendor\nRenderer", "Vendor\nRenderer\n4.6 Mesa", 1);
  EXPECT_EQ(updated.Parse(file, "Test/Cached", kVertex, kFragment, read, why), Verdict::OtherDriver);
  std::vector<std::uint8_t> newer = file;
  // Must not count as Damaged, or every file left by another layout would be reported as broken.
  newer[4] = 9;  // a later layout
  EXPECT_EQ(cache.Parse(newer, "Test/Cached", kVertex, kFragment, read, why), Verdict::OtherSource);

  // Damaged files, each with the phrase its warning gives.
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    // Only the start of the expected message, so a case may leave out what varies, such as the
    // byte count after "truncated (".
    const char* why;
  };
  // The changed program byte keeps the length right, so only the checksum can tell; the cuts and
  // the added byte are told by length.
  const Damage damages[] = {
      {"empty", [](auto& b) { b.clear(); }, "truncated (0 bytes, shorter than the header)"},
      {"cut in the header", [](auto& b) { b.resize(30); }, "truncated (30 bytes, shorter than the header)"},
      {"cut in the program", [](auto& b) { b.resize(b.size() - 3); }, "truncated ("},
      {"bytes added", [](auto& b) { b.push_back(0); }, "longer than its header says"},
      {"a program byte changed", [](auto& b) { b.back() ^= 0x40; }, "its checksum does not match its content"},
      {"another file", [](auto& b) { b[0] = '{'; }, "not a program cache file"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A fresh copy for each case, so one kind of damage does not carry into the next.
    std::vector<std::uint8_t> bytes = file;
    d.apply(bytes);
    // Otherwise a phrase left by the case before could pass for this one's.
    why.clear();
    EXPECT_EQ(cache.Parse(bytes, "Test/Cached", kVertex, kFragment, read, why), Verdict::Damaged);
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(why.rfind(d.why, 0), 0u) << why;
  }
}

// Runs the cache against the real driver. Each test gets its own fixture and scratch folder;
// several caches opened on that folder stand for successive starts of the program.
class ProgramCache : public testgl::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it must be
    // checked before GL is called here.
    if (IsSkipped() || HasFatalFailure()) return;
    if (!ProgramBinaryCache::ForCurrentContext(dir_.path()).Enabled())
      GTEST_SKIP() << "the driver offers no program binary format";
    // A core profile draws nothing without a bound vertex array, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &vao_);
  }
  void TearDown() override {
    // Still 0 when SetUp left early.
    if (vao_) glDeleteVertexArrays(1, &vao_);
  }

  // Builds the test program through `cache`; the colour it draws over the
  // window, read from its middle pixel.
  glm::u8vec4 Draw(ProgramBinaryCache& cache, const char* fragment = kFragment) {
    // A new program for every call, so only the cache can carry a linked one from one draw to the
    // next.
    ShaderProgram program;
    std::string error;
    EXPECT_TRUE(program.Build("Test/Cached", kVertex, fragment, error, &cache)) << error;
    program.SetVector4("_Color", {0.2f, 0.6f, 1.0f, 1.0f});
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 64, 64);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glm::u8vec4 pixel;
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
  }

  testsupport::ScratchFolder dir_{"quindle-programs"};
  GLuint vao_ = 0;
};

TEST_F(ProgramCache, AKeptProgramIsLoadedAndDrawsAsTheCompiledOne) {
  ProgramBinaryCache first = ProgramBinaryCache::ForCurrentContext(dir_.path() / "programs");
  const glm::u8vec4 compiled = Draw(first);
  // Green is 0.6 * 0.5 = 0.3.
  EXPECT_TRUE(testgl::Near(compiled, testgl::ToBytes({0.2f, 0.3f, 1.0f, 1.0f})));
  EXPECT_EQ(first.misses, 1);
  EXPECT_EQ(first.stores, 1);
  ASSERT_TRUE(std::filesystem::is_regular_file(first.PathFor("Test/Cached")));

  // The next start (a new cache on the same folder) loads it.
  ProgramBinaryCache second = ProgramBinaryCache::ForCurrentContext(dir_.path() / "programs");
  EXPECT_EQ(Draw(second), compiled);
  EXPECT_EQ(second.hits, 1);
  EXPECT_EQ(second.stores, 0);
}

TEST_F(ProgramCache, AChangedSourceOrDriverIsCompiledAndKeptAgain) {
  const std::filesystem::path folder = dir_.path() / "programs";
  ProgramBinaryCache cache = ProgramBinaryCache::ForCurrentContext(folder);
  Draw(cache);
  // The replacement has the same length, so a check of source length alone would miss it. Green
  // becomes 0.6 * 1.0 = 0.6.
  const std::string brighter = std::string(kFragment).replace(std::string(kFragment).find("0.5"), 3, "1.0");
  ProgramBinaryCache changed = ProgramBinaryCache::ForCurrentContext(folder);
  EXPECT_TRUE(testgl::Near(Draw(changed, brighter.c_str()), testgl::ToBytes({0.2f, 0.6f, 1.0f, 1.0f})))
      << "the new source, not the kept program";
  EXPECT_EQ(changed.hits, 0);
  EXPECT_EQ(changed.stores, 1);

  // Another driver (an update) finds the file of the old one.
  ProgramBinaryCache current = ProgramBinaryCache::ForCurrentContext(folder);
  // Only the driver string is altered; the context is the same, so the binary stored under the new
  // string can be loaded by the next cache.
  ProgramBinaryCache updated(folder, current.Driver() + " (updated)", 1);
  Draw(updated, brighter.c_str());
  EXPECT_EQ(updated.hits, 0);
  EXPECT_EQ(updated.stores, 1);
  ProgramBinaryCache again(folder, current.Driver() + " (updated)", 1);
  Draw(again, brighter.c_str());
  EXPECT_EQ(again.hits, 1);
}

TEST_F(ProgramCache, ADamagedFileIsSaidOnceCompiledAndReplaced) {
  const std::filesystem::path folder = dir_.path() / "programs";
  ProgramBinaryCache cache = ProgramBinaryCache::ForCurrentContext(folder);
  const glm::u8vec4 compiled = Draw(cache);
  const std::filesystem::path file = cache.PathFor("Test/Cached");
  const std::vector<std::uint8_t> whole = ReadAll(file);
  // Ten bytes end inside the header; the last case lacks a single byte.
  for (const size_t keep : {size_t(10), whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE("cut to " + std::to_string(keep) + " bytes");
    // Cut from the copy in memory, so each round starts from the original bytes whatever the round
    // before wrote.
    WriteAll(file, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
    // Made anew each round and before the cache, so the count below covers this round's warnings
    // alone.
    LogCapture capture;
    ProgramBinaryCache next = ProgramBinaryCache::ForCurrentContext(folder);
    EXPECT_EQ(Draw(next), compiled);
    const std::vector<std::string> warnings = capture.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("ProgramBinaryCache: " + file.string() + ": truncated (", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("; compiling the program instead"), std::string::npos) << warnings[0];
    EXPECT_EQ(next.damaged, 1);
    EXPECT_EQ(next.stores, 1);
    EXPECT_EQ(ReadAll(file).size(), whole.size()) << "written whole again";
  }
}
