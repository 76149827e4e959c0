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
    fs::create_symlink(base_, root_ / "data" / "out");                 // a folder link that leads out
    fs::create_symlink(base_ / "secret.obj", root_ / "meshes" / "link.obj");  // a file link that leads out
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
      {"meshes/inner.obj", true},             // a link that stays inside
      {"meshes/../meshes/tri.obj", true},     // climbs and comes back
      {"builtin:Cube", true},
      {"/etc/hostname", false},               // absolute
      {"../secret.obj", false},               // climbs out
      {"meshes/../../secret.obj", false},
      {"meshes/link.obj", false},             // a file link that leads out
      {"data/out/secret.obj", false},         // through a folder link that leads out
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
  const std::string prefs = (fs::temp_directory_path() / ("quindle-paths-prefs-" + std::to_string(getpid()) + ".json")).string();
  for (const char* name : {"../../x", "../resources/GameFlow", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", name, "--seconds", "0.1", "--prefs", prefs});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("refused"), std::string::npos) << r.output;
  }
  std::error_code ec;
  fs::remove(prefs, ec);
}
