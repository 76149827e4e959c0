/*
 * Sets up a separate assets folder under the temporary directory for the running test, points the
 * runtime and the scene loader at it, and registers how a Swatch is loaded. The constructor does
 * this before a test body can write or load a file, and the destructor deletes the folder again.
 */
#include "engine/scene/SceneFileFixture.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneFileLog.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using scenefile_test::SceneMarker;
using scenefile_test::SceneProbe;
QUINDLE_REGISTER_COMPONENT(SceneProbe)
QUINDLE_REGISTER_COMPONENT(SceneMarker)

namespace scenefile_test {

SceneFileTest::SceneFileTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = ::testing::TempDir() + "quindle_scenefile_" + info->test_suite_name() + "_" + info->name();
  std::filesystem::remove_all(dir);
  root_ = dir + "/assets";
  std::filesystem::create_directories(root_);
  rt.SetAssetsRoot(root_);
  SceneLoader::Install(rt.scenes());
  // Serves both registrations below: "builtin:Red" is answered without touching the disk, and
  // other names are read as JSON files.
  AssetDatabase::Loader swatch = [](const std::string& rel, const std::string& full) -> std::shared_ptr<Asset> {
    auto s = std::make_shared<Swatch>();
    if (rel == "builtin:Red") {
      s->color = Color::Red();
      return s;
    }
    SceneFileLog file("swatch " + rel);
    nlohmann::json doc;
    if (!file.ReadDocument(full, doc)) return nullptr;
    // Without a "color" the swatch is opaque black; a list shorter than four numbers makes at()
    // throw.
    auto c = doc.value("color", std::vector<float>{0, 0, 0, 1});
    s->color = Color(c.at(0), c.at(1), c.at(2), c.at(3));
    return s;
  };
  AssetDatabase::RegisterLoader<Swatch>(swatch);
  AssetDatabase::RegisterBuiltins<Swatch>(swatch);
}

// root_ ends in "/assets", so its parent is the whole folder made for this test.
SceneFileTest::~SceneFileTest() { std::filesystem::remove_all(std::filesystem::path(root_).parent_path()); }

void SceneFileTest::Write(const std::string& rel, const std::string& text) {
  std::filesystem::path p = Full(rel);
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before a load
  // reads it.
  std::ofstream(p, std::ios::binary) << text;
}

// When the load fails, the scene that was active stays active and the result is null.
Scene* SceneFileTest::LoadActive(const std::string& name, int* errors) {
  std::unique_ptr<Scene> s = SceneLoader::LoadByName(name, errors);
  if (!s) return nullptr;
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(s));
  return rt.scenes().activeScene();
}

std::string SceneFileTest::FirstError() const {
  auto errors = log.Texts(LogLevel::Error);
  return errors.empty() ? "" : errors.front();
}

}  // namespace scenefile_test
