// Paths written in content resolve only inside the assets folder: absolute
// paths, ".." that climbs out and links that lead out are refused with one
// line naming the path, whatever kind of asset asks; scene names given on
// the command line likewise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/Png.h"
#include "engine/ui/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Template.h"
#include "engine/scene/TextAsset.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

class AssetPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quindle-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    root_ = base_ / "assets";
    for (const char* d : {"scenes", "meshes", "data"}) fs::create_directories(root_ / d);
    // Outside the assets folder: what no content may reach.
    std::ofstream(base_ / "secret.json") << R"({"objects": []})";
    std::ofstream(base_ / "secret.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(root_ / "meshes" / "tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(root_ / "data" / "note.json") << "{}";
    fs::create_symlink(base_, root_ / "data" / "out");                                 // a folder link that leads out
    fs::create_symlink(base_ / "secret.obj", root_ / "meshes" / "link.obj");           // a file link that leads out
    fs::create_symlink(root_ / "meshes" / "tri.obj", root_ / "meshes" / "inner.obj");  // one that stays in
    rt_ = std::make_unique<Runtime>();
    rt_->SetAssetsRoot(root_.string());
  }
  void TearDown() override {
    rt_.reset();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  fs::path base_, root_;
  std::unique_ptr<Runtime> rt_;
};

}  // namespace

TEST_F(AssetPaths, OnlyPlacesInsideTheAssetsFolderOpen) {
  AssetDatabase& db = AssetDatabase::Current();
  const struct {
    const char* path;
    bool opens;
  } cases[] = {
      {"meshes/tri.obj", true},
      {"meshes/inner.obj", true},          // a link that stays inside
      {"meshes/../meshes/tri.obj", true},  // climbs and comes back
      {"builtin:Cube", true},
      {"/etc/hostname", false},  // absolute
      {"../secret.obj", false},  // climbs out
      {"meshes/../../secret.obj", false},
      {"meshes/link.obj", false},      // a file link that leads out
      {"data/out/secret.obj", false},  // through a folder link that leads out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    EXPECT_EQ(db.Load<Mesh>(c.path) != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
      EXPECT_TRUE(log.ContainsSubstring(c.path)) << "the line names the path";
    }
  }
  // Every kind of asset goes through the same check.
  LogCapture log;
  EXPECT_EQ(db.Load<TextAsset>("../secret.json"), nullptr);
  EXPECT_EQ(db.Load<Template>("/tmp/x.json"), nullptr);
  EXPECT_EQ(db.Load<Material>("data/out/secret.json"), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 3u);
}

// A name with the built-in prefix is only ever a built-in asset: for the
// kinds that have none it is refused, and a file of that name in the working
// folder (where such names were once opened) stays unread.
TEST_F(AssetPaths, BuiltinNamesNeverOpenAFile) {
  const fs::path before = fs::current_path();
  fs::current_path(base_);
  std::ofstream(base_ / "builtin:Trap") << R"({"name": "Trap"})";
  std::ofstream(base_ / "builtin:Trap.json") << R"({"name": "Trap"})";
  AssetDatabase& db = AssetDatabase::Current();
  LogCapture log;
  EXPECT_EQ(db.Load<TextAsset>("builtin:Trap"), nullptr);
  EXPECT_EQ(db.Load<Template>("builtin:Trap.json"), nullptr);
  EXPECT_EQ(db.Load<Material>("builtin:Trap.json"), nullptr);
  EXPECT_EQ(db.Load<AudioClip>("builtin:Trap"), nullptr);
  EXPECT_EQ(db.Load<Texture>("builtin:Trap"), nullptr);
  fs::current_path(before);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 5u);
  EXPECT_TRUE(
      log.Contains("assets: builtin:Trap.json: no built-in asset of that kind; a \"builtin:\" name opens no file"));
  // The kinds that have built-ins keep them.
  EXPECT_NE(db.Load<Mesh>("builtin:Cube"), nullptr);
  EXPECT_NE(db.Load<Font>("builtin:Quicksand"), nullptr);
  EXPECT_EQ(db.FullPath("builtin:Cube"), "");
}

// However a path is spelt (dots, doubled slashes, a detour, a link inside
// the folder), one file is one asset, read and decoded once.
TEST_F(AssetPaths, OneFileIsOneAssetHoweverItIsSpelt) {
  fs::create_directories(root_ / "textures");
  fs::create_directories(root_ / "sounds");
  ASSERT_TRUE(gl::WritePng((root_ / "textures" / "b.png").string(), 4, 4, std::vector<uint8_t>(64, 200)));
  // A WAV of 8 silent 16-bit mono frames.
  std::string wav = "RIFF";
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto le16 = [&](uint16_t v) {
    for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  le32(36 + 16);
  wav += "WAVEfmt ";
  le32(16), le16(1), le16(1), le32(8000), le32(16000), le16(2), le16(16);
  wav += "data";
  le32(16);
  wav += std::string(16, '\0');
  std::ofstream(root_ / "sounds" / "s.wav", std::ios::binary) << wav;
  fs::create_directory_symlink(root_ / "textures", root_ / "alias");
  fs::create_directory_symlink(root_ / "sounds", root_ / "voices");

  AssetDatabase& db = AssetDatabase::Current();
  LogCapture log;
  auto texture = db.Load<Texture>("textures/b.png");
  auto clip = db.Load<AudioClip>("sounds/s.wav");
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(clip, nullptr);
  const size_t cached = db.CachedCount();
  for (const char* spelling : {"textures/./b.png", "textures//b.png", "./textures/b.png", "meshes/../textures/b.png",
                               "alias/b.png", "alias/../textures/b.png"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(db.Load<Texture>(spelling), texture);
  }
  for (const char* spelling : {"sounds/./s.wav", "voices/s.wav", "data/../sounds//s.wav"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(db.Load<AudioClip>(spelling), clip);
  }
  EXPECT_EQ(db.CachedCount(), cached);
  EXPECT_EQ(texture->path(), "textures/b.png");
  EXPECT_EQ(db.DecodedBytesCached(), 64u + clip->DecodedBytes());
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// An asset kind whose content decodes to 300 MiB, without taking it.
class Bulky : public Asset {
 public:
  size_t DecodedBytes() const override { return size_t{300} << 20; }
};

// The decoded content of the cached assets has a ceiling: past it, what
// nothing holds any more makes room, and what cannot fit is refused.
TEST_F(AssetPaths, DecodedContentStaysWithinItsBudget) {
  AssetDatabase::RegisterLoader<Bulky>(
      [](const std::string&, const std::string&) { return std::make_shared<Bulky>(); });
  AssetDatabase& db = AssetDatabase::Current();
  LogCapture log;
  std::vector<std::shared_ptr<Bulky>> held;
  for (const char* name : {"data/a", "data/b", "data/c"}) held.push_back(db.Load<Bulky>(name));
  for (const auto& b : held) ASSERT_NE(b, nullptr);
  EXPECT_EQ(db.Load<Bulky>("data/d"), nullptr);
  EXPECT_TRUE(
      log.Contains("assets: data/d: its 300 MiB decoded would pass the 1024 MiB the assets in use may take "
                   "(pixels and sound samples); not loaded"));
  held.erase(held.begin());  // data/a is now held by the cache alone
  EXPECT_NE(db.Load<Bulky>("data/e"), nullptr);
  EXPECT_EQ(db.DecodedBytesCached(), size_t{900} << 20);
}

TEST_F(AssetPaths, ASceneNamingAFileOutsideGetsALineAndNoAsset) {
  std::ofstream(root_ / "scenes" / "Peek.json") << R"({"objects": [{"name": "P", "components": [
      {"type": "MeshFilter", "fields": {"mesh": {"asset": "../secret.obj"}}}]}]})";
  LogCapture log;
  auto scene = SceneLoader::LoadByName("Peek");
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(log.ContainsSubstring("../secret.obj"));
  for (const char* name : {"../secret", "../../etc/passwd", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    LogCapture refused;
    EXPECT_FALSE(SceneLoader::Exists(name));
    EXPECT_EQ(SceneLoader::LoadByName(name), nullptr);
    EXPECT_TRUE(refused.ContainsSubstring("refused"));
  }
}

TEST(AssetPathsOnTheCommandLine, SceneNamesThatLeaveTheScenesFolderAreRefused) {
  const std::string prefs =
      (fs::temp_directory_path() / ("quindle-paths-prefs-" + std::to_string(getpid()) + ".json")).string();
  for (const char* name : {"../../x", "../resources/GameFlow", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", name, "--seconds", "0.1", "--prefs", prefs});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("refused"), std::string::npos) << r.output;
  }
  std::error_code ec;
  fs::remove(prefs, ec);
}
