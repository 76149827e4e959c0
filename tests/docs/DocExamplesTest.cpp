// Every JSON example in docs/ loads without an error line.
//
// Each ```json block of every page is read by the loader of what it shows: a
// scene (has "objects"), an object record or a placement (has "name",
// "components", "children" or "template"), a component record (has "type"), a
// material ("shader" and "properties"), a shader description ("source" or
// "vertex"), an input script ("events"), a solution file ("runs"), or a
// preferences file (integers only). A block captioned with a path
// ("`assets/resources/X.json`:" on the line before it) is also written there
// first, so the examples that name each other load together. Blocks that are
// not JSON and hold "..." show a shape, not an example, and are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputScript.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameStatics.h"
#include "game/quote/MeshFont.h"
#include "game/solutions/LevelSolution.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace engine;

namespace {

struct Example {
  std::string page;     // docs/NAME.md
  int line = 0;         // of the opening fence
  std::string caption;  // "assets/..." when the line before names a file
  std::string text;
};

using testsupport::ReadText;

std::vector<Example> JsonExamples() {
  std::vector<Example> out;
  const fs::path docs = fs::path(QUINDLE_SOURCE_DIR) / "docs";
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(docs))
    if (e.path().extension() == ".md") pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());
  static const std::regex captionRe(R"(^`(assets/[^`]+)`:\s*$)");
  for (const fs::path& page : pages) {
    std::istringstream in(ReadText(page));
    std::string line, previous;
    int number = 0;
    Example* open = nullptr;
    while (std::getline(in, line)) {
      ++number;
      if (open) {
        if (line.rfind("```", 0) == 0) open = nullptr;
        else open->text += line + "\n";
      } else if (line == "```json") {
        Example e;
        e.page = "docs/" + page.filename().string();
        e.line = number;
        std::smatch m;
        if (std::regex_match(previous, m, captionRe)) e.caption = m[1];
        out.push_back(e);
        open = &out.back();
      }
      if (!line.empty()) previous = line;
    }
  }
  return out;
}

bool AllIntegers(const json& doc) {
  if (!doc.is_object() || doc.empty()) return false;
  for (const auto& [key, value] : doc.items())
    if (!value.is_number_integer()) return false;
  return true;
}

class DocExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "quindle_doc_examples_" + std::to_string(::getpid());
    fs::remove_all(root_);
    fs::create_directories(root_);
    const fs::path assets = fs::path(QUINDLE_SOURCE_DIR) / "assets";
    for (const auto& e : fs::directory_iterator(assets)) {
      const fs::path to = fs::path(root_) / e.path().filename();
      if (e.path().filename() == "sounds") {
        fs::create_directory_symlink(e.path(), to);  // large and only read
      } else {
        fs::copy(e.path(), to, fs::copy_options::recursive);
      }
    }
    GameStatics::ResetAll();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Loads `doc` as what it shows; the loaders' lines go to the capture.
  void Load(const Example& e, const json& doc) {
    Runtime rt;
    rt.SetAssetsRoot(root_);
    EngineServices::Install(rt);
    const std::string where = e.page + ":" + std::to_string(e.line);
    auto playScene = [&](const json& scene) {
      SceneManagerInternal::SetActiveScene(rt.scenes(),
                                           SceneLoader::LoadFromJson(scene, "DocExample", "example " + where));
      for (int f = 0; f < 30; ++f) rt.Step(1 / 60.f);
    };
    if (doc.contains("objects")) {
      playScene(doc);
    } else if (doc.contains("type") && !doc.contains("name")) {
      playScene({{"objects", json::array({{{"name", "Holder"}, {"components", json::array({doc})}}})}});
    } else if (doc.contains("template") || doc.contains("components") || doc.contains("children")) {
      playScene({{"objects", json::array({doc})}});
    } else if (doc.contains("shader") && doc.contains("properties")) {
      const std::string path = e.caption.empty() ? "materials/DocExample.json" : e.caption.substr(7);
      if (e.caption.empty()) WriteAsset(path, doc.dump(2));
      EXPECT_NE(AssetDatabase::Current().Load<Material>(path), nullptr) << where;
    } else if (doc.contains("source") || doc.contains("vertex")) {
      WriteAsset("shaders/DocExample.shader.json", doc.dump(2));
      EXPECT_NE(Shader::Find(doc.value("name", "")), nullptr) << where;
    } else if (doc.contains("characterMap") || doc.contains("characterMeshes")) {
      WriteAsset("fonts/DocExample.meshfont.json", doc.dump(2));
      EXPECT_NE(AssetDatabase::Current().Load<MeshFont>("fonts/DocExample.meshfont.json"), nullptr) << where;
    } else if (doc.contains("events")) {
      InputScript::Parse(doc.dump(), where);
    } else if (doc.contains("runs")) {
      EXPECT_NE(LevelSolution::Parse(doc.dump(), where), nullptr) << where;
    } else if (AllIntegers(doc)) {
      const std::string path = root_ + "/prefs.json";
      std::ofstream(path) << doc.dump(2);
      Preferences prefs(path);
      for (const auto& [key, value] : doc.items()) EXPECT_EQ(prefs.GetInt(key), value.get<int>()) << where;
    } else {
      ADD_FAILURE() << where << ": an example of no kind this test knows; teach it the kind";
    }
  }

  void WriteAsset(const std::string& rel, const std::string& text) {
    const fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  std::string root_;
};

}  // namespace

TEST_F(DocExamplesTest, EveryJsonExampleLoadsWithoutAnError) {
  const std::vector<Example> examples = JsonExamples();
  ASSERT_GT(examples.size(), 5u);
  // Files named by their caption first, so examples may use one another.
  for (const Example& e : examples)
    if (!e.caption.empty() && json::accept(e.text)) WriteAsset(e.caption.substr(7), e.text);
  int loaded = 0;
  for (const Example& e : examples) {
    const std::string where = e.page + ":" + std::to_string(e.line);
    SCOPED_TRACE(where);
    if (!json::accept(e.text)) {
      EXPECT_NE(e.text.find("..."), std::string::npos) << where << ": neither JSON nor a shape with \"...\"";
      continue;
    }
    LogCapture log;
    Load(e, json::parse(e.text));
    ++loaded;
    for (const LogLine& l : log.Lines())
      if (l.level == LogLevel::Error) ADD_FAILURE() << where << ": " << l.text;
  }
  EXPECT_GT(loaded, 5);
}

// The README's lines that run the game say what the player will see printed:
// each is run as written (on a fresh store of its own, the picture into a
// folder of the test's) and must end well and print what its "prints `...`"
// says. No README line runs the game in another form.
TEST(ReadmeExamples, EveryRunOfTheGameDoesWhatItSays) {
  std::ifstream in(SourcePath("README.md"));
  std::string line;
  int runs = 0;
  const fs::path dir = fs::path(::testing::TempDir()) / ("quindle_readme_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::regex example(R"(^- `((?:xvfb-run -a )?build/quindle [^`]*)`)"), prints(R"(prints `([^`]+)`)");
  int mentions = 0, skipped = 0;
  while (std::getline(in, line)) {
    // Every line that runs the game must be one this test runs.
    if (line.find("build/quindle ") != std::string::npos) ++mentions;
    std::smatch m;
    if (!std::regex_search(line, m, example)) continue;
    SCOPED_TRACE(m[1].str());
    std::vector<std::string> words;
    std::istringstream split(m[1].str());
    for (std::string w; split >> w;) {
      if (w == "build/quindle") w = QuindleExe();
      else if (w == "shot.png") w = (dir / "shot.png").string();
      else if (fs::exists(SourcePath(w)) && w.find('/') != std::string::npos) w = SourcePath(w);
      words.push_back(w);
    }
    if (words[0] == "xvfb-run" && OnPath("xvfb-run").empty()) {
      ++skipped;
      continue;
    }
    words.push_back("--prefs");
    words.push_back((dir / ("prefs" + std::to_string(runs) + ".json")).string());
    const std::string exe = words[0] == "xvfb-run" ? OnPath("xvfb-run") : words[0];
    const ProcessResult r = RunProcess(exe, std::vector<std::string>(words.begin() + 1, words.end()));
    ++runs;
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 4000);
    int claims = 0;
    for (std::sregex_iterator it(line.begin(), line.end(), prints), end; it != end; ++it, ++claims)
      EXPECT_NE(r.output.find((*it)[1].str()), std::string::npos) << "no `" << (*it)[1] << "` in\n"
                                                                  << r.output.substr(0, 4000);
    EXPECT_GT(claims, 0) << "each run says what it prints";
  }
  EXPECT_GE(runs, 4);
  EXPECT_EQ(runs + skipped, mentions) << "a README line runs the game in a form this test does not run: write it as "
                                         "\"- `build/quindle ...` ... (prints `...`)\"";
  fs::remove_all(dir);
}
