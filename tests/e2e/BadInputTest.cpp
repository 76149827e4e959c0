// Bad input never crashes the game: every file the game reads is damaged in
// many fixed-seed ways (truncated, characters flipped, inserted or deleted,
// values swapped for other JSON types, huge numbers, NaN-like strings, deep
// nesting, empty containers, duplicate keys, wrong enum names, missing ids
// and assets) and loaded through the real loader. Scenes are also run for a
// few frames so the game components meet the damaged objects. A mutant that
// is no longer JSON must give a log line naming its file.
//
// Faults these mutants found are kept below as named regression cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <unistd.h>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputScript.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ObjMeshReader.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameStatics.h"
#include "game/devtools/AutoplayDriver.h"
#include "game/quote/MeshFont.h"
#include "game/solutions/LevelSolution.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;
using namespace engine;
using nlohmann::json;

namespace {

struct Mutant {
  std::string name;  // what was done, for failure messages
  std::string text;
};

using testsupport::ReadText;

void WriteFile(const fs::path& p, const std::string& text) { testsupport::WriteText(p, text); }

// Every JSON pointer below the root of `doc`.
void CollectPointers(const json& node, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      json::json_pointer child = at / it.key();
      out.push_back(child);
      CollectPointers(*it, child, out);
    }
  } else if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i) {
      json::json_pointer child = at / i;
      out.push_back(child);
      CollectPointers(node[i], child, out);
    }
  }
}

json Nested(int depth) {
  json v = json::array();
  for (int i = 0; i < depth; ++i) v = json::array({v});
  return v;
}

// The replacement values tried at a place of the document.
std::vector<std::pair<std::string, json>> Replacements() {
  std::vector<std::pair<std::string, json>> r = {
      {"null", nullptr},
      {"true", true},
      {"empty string", ""},
      {"wrong enum name", "NotAKnownName"},
      {"minus one", -1},
      {"zero", 0},
      {"huge", 1e308},
      {"minus huge", -1e308},
      {"beyond float", 1e39},
      {"int64 max", std::numeric_limits<std::int64_t>::max()},
      {"uint64 max", std::numeric_limits<std::uint64_t>::max()},
      {"int64 min", std::numeric_limits<std::int64_t>::min()},
      {"below int32", -2147483649LL},
      {"NaN string", "NaN"},
      {"inf string", "inf"},
      {"-Infinity string", "-Infinity"},
      {"empty array", json::array()},
      {"empty object", json::object()},
      {"deep nesting", Nested(200)},
      {"long array", json(std::vector<double>(2000, 1.0))},
      {"missing id", {{"ref", "#noSuchId"}}},
      {"missing path", {{"ref", "No/Such/Object"}}},
      {"missing asset", {{"asset", "materials/NoSuchMaterial.json"}}},
      {"missing builtin", {{"asset", "builtin:NoSuchMesh"}}},
      {"missing template", {{"template", "resources/NoSuchTemplate.json"}}},
      {"template of itself", {{"template", "scenes/Mutant.json"}}},
      {"odd vector", json::array({1, "x", nullptr})},
  };
  return r;
}

// The fixed-seed mutants of `text`; `placeMutants` JSON-level ones.
std::vector<Mutant> MakeMutants(const std::string& text, uint32_t seed, int placeMutants) {
  std::vector<Mutant> out;
  std::mt19937 rng(seed);
  const size_t n = text.size();
  auto pos = [&](size_t limit) { return limit == 0 ? 0 : std::uniform_int_distribution<size_t>(0, limit - 1)(rng); };
  const std::string specials = "\"{}[],:\\-0.e \x01\xff";
  auto special = [&] { return specials[pos(specials.size())]; };

  for (size_t cut : {size_t(0), size_t(1), n / 7, n / 3, n / 2, 2 * n / 3, n ? n - 1 : 0})
    out.push_back({"truncated at " + std::to_string(cut), text.substr(0, cut)});
  for (int i = 0; i < 5; ++i) {
    std::string t = text;
    size_t p = pos(n);
    if (!t.empty()) t[p] = special();
    out.push_back({"flipped at " + std::to_string(p), t});
  }
  for (int i = 0; i < 4; ++i) {
    std::string t = text;
    size_t p = pos(n + 1);
    t.insert(t.begin() + p, special());
    out.push_back({"inserted at " + std::to_string(p), t});
  }
  for (int i = 0; i < 4; ++i) {
    std::string t = text;
    size_t p = pos(n);
    if (!t.empty()) t.erase(p, 1);
    out.push_back({"deleted at " + std::to_string(p), t});
  }
  out.push_back({"unclosed deep nesting", std::string(100000, '[')});
  out.push_back({"closed deep nesting", std::string(5000, '[') + "1" + std::string(5000, ']')});
  out.push_back({"text inside deep nesting", std::string(300, '[') + text + std::string(300, ']')});
  out.push_back({"nul bytes", std::string("\0\0\0\0", 4)});
  out.push_back({"json null", "null"});
  out.push_back({"json array", "[]"});
  out.push_back({"json object", "{}"});
  out.push_back({"json number", "12"});

  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return out;
  std::vector<json::json_pointer> places;
  CollectPointers(doc, json::json_pointer(), places);
  if (places.empty()) return out;
  auto reps = Replacements();
  for (int i = 0; i < placeMutants; ++i) {
    const json::json_pointer& at = places[pos(places.size())];
    json d = doc;
    if (i % 5 == 4) {
      // The member or element left out.
      json& parent = d[at.parent_pointer()];
      if (parent.is_object()) parent.erase(at.back());
      else if (parent.is_array()) parent.erase(parent.begin() + std::stoul(at.back()));
      out.push_back({at.to_string() + " removed", d.dump()});
      continue;
    }
    const auto& [what, value] = reps[pos(reps.size())];
    d[at] = value;
    out.push_back({at.to_string() + " = " + what, d.dump()});
  }
  // Duplicate keys: an object's first key given again with another value.
  for (int i = 0; i < 3; ++i) {
    const json::json_pointer& at = places[pos(places.size())];
    json d = doc;
    json& obj = d[at.parent_pointer()];
    if (!obj.is_object() || obj.empty()) continue;
    std::string key = obj.begin().key();
    obj["\x01"
        "dup"] = 0;
    std::string t = d.dump();
    const std::string marker = "\"\\u0001dup\":0";
    size_t m = t.find(marker);
    if (m == std::string::npos) continue;
    t.replace(m, marker.size(), json(key).dump() + ":\"NotAKnownName\"");
    out.push_back({at.parent_pointer().to_string() + " duplicate key " + key, t});
  }
  // A number too large for a double: the JSON library cannot hold it, so it
  // is written into the text at a place of the document.
  for (const char* big : {"1e400", "-1e400", "123456789e999"}) {
    const json::json_pointer& at = places[pos(places.size())];
    json d = doc;
    d[at] =
        "\x01"
        "big";
    std::string t = d.dump();
    const std::string marker = "\"\\u0001big\"";
    size_t m = t.find(marker);
    if (m == std::string::npos) continue;
    t.replace(m, marker.size(), big);
    out.push_back({at.to_string() + " = " + big, t});
  }
  return out;
}

bool IsJson(const std::string& text) { return json::accept(text); }

bool AnyLineNames(const LogCapture& log, const std::string& part) {
  for (const LogLine& l : log.Lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

std::vector<fs::path> Files(const fs::path& dir, const std::string& suffix) {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() > suffix.size() && name.ends_with(suffix)) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

int g_mutantsRun = 0;

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs of the suite on one machine apart.
    root = ::testing::TempDir() + "quindle_badinput_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid());
    fs::remove_all(root);
    fs::create_directories(root + "/scenes");
    for (const char* sub : {"materials", "shaders", "resources"})
      fs::copy(SourceAssets() + "/" + sub, root + "/" + sub, fs::copy_options::recursive);
  }
  void TearDown() override {
    fs::remove_all(root);
    if (g_mutantsRun) std::cout << "[ bad input ] mutants run: " << g_mutantsRun << "\n";
    g_mutantsRun = 0;
  }

  static std::string SourceAssets() { return std::string(QUINDLE_SOURCE_DIR) + "/assets"; }

  // A fresh run of the game on the temp assets folder: the statics that
  // outlive scenes start afresh, as in a new process.
  void InRuntime(const std::function<void(Runtime&)>& body) {
    GameStatics::ResetAll();
    {
      Runtime rt;
      rt.SetAssetsRoot(root);
      EngineServices::Install(rt);
      body(rt);
    }
    GameStatics::ResetAll();
  }

  // Loads scene text as assets/scenes/Mutant.json and plays a few frames.
  void RunScene(const std::string& text, int frames = 4) {
    WriteFile(root + "/scenes/Mutant.json", text);
    InRuntime([&](Runtime& rt) {
      SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadFile(root + "/scenes/Mutant.json"));
      for (int f = 0; f < frames; ++f) rt.Step(1 / 60.f);
    });
  }

  // Runs each mutant of every file through `load`; checks the file-naming
  // line for mutants that are not JSON. `label` is the text a line must hold.
  void ForEachMutant(const std::vector<fs::path>& files, int placeMutants, const std::string& label,
                     const std::function<void(const std::string&)>& load) {
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files) {
      std::string original = ReadText(f);
      // Seeded by the file's name, so that a file's mutants stay the same
      // when other files come or go (a failure can be found again).
      uint32_t seed = 2166136261u;
      for (char ch : f.filename().string()) seed = (seed ^ static_cast<unsigned char>(ch)) * 16777619u;
      for (const Mutant& m : MakeMutants(original, seed, placeMutants)) {
        SCOPED_TRACE(f.filename().string() + ": " + m.name);
        if (std::getenv("QUINDLE_BADINPUT_TRACE"))
          std::fprintf(stderr, "mutant %s: %s\n", f.filename().c_str(), m.name.c_str());
        LogCapture log;
        load(m.text);
        ++g_mutantsRun;
        if (!IsJson(m.text)) {
          EXPECT_TRUE(AnyLineNames(log, label)) << "no line names " << label << " for " << f << ": " << m.name;
        }
        // A key given twice loads (the last counts) but is said, with the
        // file and the place.
        if (m.name.find(" duplicate key ") != std::string::npos) {
          bool said = false;
          for (const LogLine& l : log.Lines())
            said |= l.level == LogLevel::Warning && l.text.find(label) != std::string::npos &&
                    l.text.find(": line ") != std::string::npos && l.text.find(": duplicate key ") != std::string::npos;
          EXPECT_TRUE(said) << "no warning names the duplicate key in " << f << ": " << m.name;
        }
      }
    }
  }

  // Loads scene text as assets/scenes/Mutant.json and plays it by the level's
  // recorded solution (`solution`, a resource name) for up to `seconds`:
  // removals, their effects and the fail observer meet the damage.
  void PlayScene(const std::string& text, const std::string& solution, float seconds = 30) {
    WriteFile(root + "/scenes/Mutant.json", text);
    InRuntime([&](Runtime& rt) {
      SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadFile(root + "/scenes/Mutant.json"));
      AutoplayDriver::Options options;
      options.solutionPath = root + "/resources/" + solution + ".json";
      AutoplayDriver driver(rt, options);
      for (int f = 0; f < static_cast<int>(seconds * 60) && !driver.finished(); ++f) rt.Step(1 / 60.f);
    });
  }

  std::string root;
};

// Content damage that keeps the file valid but breaks what the game relies
// on: a renderer's material taken away, a coordinate too large to be of use
// (past the ray library's reach, or of a float).
std::vector<Mutant> ContentMutants(const std::string& text) {
  std::vector<Mutant> out;
  json doc = json::parse(text);
  std::vector<json::json_pointer> places;
  CollectPointers(doc, json::json_pointer(), places);
  int coordinate = 0;
  for (const json::json_pointer& at : places) {
    const json& v = doc[at];
    if (!at.empty() && (at.back() == "material" || at.back() == "materials")) {
      json d = doc;
      d[at.parent_pointer()].erase(at.back());
      out.push_back({at.to_string() + " removed (a renderer's material)", d.dump()});
    }
    if (!at.empty() && (at.back() == "position" || at.back() == "targetPosition") && v.is_array() && !v.empty()) {
      json d = doc;
      const float far[] = {1e31f, -3e38f, 2e18f};
      d[at][static_cast<size_t>(coordinate % static_cast<int>(v.size()))] = far[coordinate % 3];
      out.push_back({at.to_string() + " coordinate too large", d.dump()});
      ++coordinate;
    }
    if (!at.empty() && at.back().starts_with("distance") && v.is_number()) {
      json d = doc;
      d[at] = 1e31;
      out.push_back({at.to_string() + " = 1e31", d.dump()});
    }
  }
  return out;
}

TEST_F(BadInputTest, DamagedScenesLoadAndPlay) {
  ForEachMutant(Files(SourceAssets() + "/scenes", ".json"), 40, "Mutant.json",
                [&](const std::string& t) { RunScene(t); });
}

TEST_F(BadInputTest, DamagedTemplatesInstantiate) {
  std::vector<fs::path> files = Files(SourceAssets() + "/resources", ".json");
  ForEachMutant(files, 30, "Mutant.json", [&](const std::string& t) {
    WriteFile(root + "/resources/Mutant.json", t);
    InRuntime([&](Runtime& rt) {
      SceneManagerInternal::SetActiveScene(
          rt.scenes(), SceneLoader::LoadFromJson(json::parse("{\"objects\": []}"), "Empty", "scene Empty"));
      rt.Step(1 / 60.f);
      Resources::Instantiate("Mutant");
      // Also placed by a scene file.
      Resources::Instantiate("Mutant", Vector3(1, 2, 3), Rotation::Identity());
      for (int f = 0; f < 3; ++f) rt.Step(1 / 60.f);
    });
  });
}

TEST_F(BadInputTest, DamagedSolutionsParse) {
  ForEachMutant(Files(SourceAssets() + "/resources/LevelSolutions", ".json"), 40, "Mutant.json",
                [&](const std::string& t) {
                  WriteFile(root + "/Mutant.json", t);
                  // The game names a solution by its resource path.
                  auto s = LevelSolution::LoadFile(root + "/Mutant.json", "resources/LevelSolutions/Mutant.json");
                  if (s) (void)s->ToJson();
                });
}

TEST_F(BadInputTest, DamagedMaterialsAndShadersLoad) {
  ForEachMutant(Files(SourceAssets() + "/materials", ".json"), 12, "Mutant.json", [&](const std::string& t) {
    WriteFile(root + "/materials/Mutant.json", t);
    InRuntime([&](Runtime&) {
      auto m = AssetDatabase::Current().Load<Material>("materials/Mutant.json");
      if (m) (void)m->shader();
    });
  });
  ForEachMutant(
      Files(SourceAssets() + "/shaders", ".shader.json"), 12, "Mutant.shader.json", [&](const std::string& t) {
        WriteFile(root + "/shaders/Mutant.shader.json", t);
        InRuntime([&](Runtime&) { (void)AssetDatabase::Current().Load<Shader>("shaders/Mutant.shader.json"); });
      });
}

TEST_F(BadInputTest, DamagedInputScriptsParse) {
  ForEachMutant(Files(std::string(QUINDLE_SOURCE_DIR) + "/tests/e2e/data", ".json"), 30, "Mutant.json",
                [&](const std::string& t) {
                  WriteFile(root + "/Mutant.json", t);
                  InputScript s = InputScript::Load(root + "/Mutant.json");
                  for (const InputEvent& e : s.events()) (void)e;
                });
}

TEST_F(BadInputTest, DamagedPreferencesKeepTheGameGoing) {
  // A store as the game writes it, then damaged.
  std::string prefsPath = root + "/prefs/prefs.json";
  {
    Preferences p(prefsPath);
    p.SetInt("Quindle::1::LevelCompleted::Level1", 1);
    p.SetInt("Quindle::1::Sound", 0);
    p.SetInt("Quindle::1::Hints", -7);
    ASSERT_TRUE(p.Save());
  }
  fs::path original = root + "/prefs/original.json";
  fs::copy_file(prefsPath, original);
  ForEachMutant({original}, 30, "prefs.json", [&](const std::string& t) {
    fs::remove_all(root + "/prefs/state");
    std::string path = root + "/prefs/state/prefs.json";
    WriteFile(path, t);
    Preferences p(path);
    // The game goes on: reads give values or defaults, writes are kept.
    (void)p.GetInt("Quindle::1::LevelCompleted::Level1", 0);
    for (const std::string& k : p.Keys()) (void)p.GetInt(k);
    p.SetInt("Quindle::1::LevelCompleted::Level2", 1);
    EXPECT_TRUE(p.Save());
    Preferences again(path);
    EXPECT_EQ(again.GetInt("Quindle::1::LevelCompleted::Level2", 0), 1);
    // A damaged store is never lost: a file that is not JSON is kept aside;
    // one that only repeats a key is read, not moved.
    if (t.find("NotAKnownName") != std::string::npos && IsJson(t)) {
      for (const auto& e : fs::directory_iterator(root + "/prefs/state"))
        EXPECT_FALSE(e.path().filename().string().starts_with("prefs.json.corrupt-"));
    }
    if (!IsJson(t)) {
      bool keptAside = false;
      for (const auto& e : fs::directory_iterator(root + "/prefs/state"))
        keptAside |= e.path().filename().string().starts_with("prefs.json.corrupt-") && ReadText(e.path()) == t;
      EXPECT_TRUE(keptAside);
    }
  });
}

// Every renderer's material, every position and every camera distance of the
// shipped levels, damaged one at a time, played by the level's solution.
TEST_F(BadInputTest, LevelsWithAMaterialRemovedOrACoordinateTooLargePlayOn) {
  for (const char* level : {"Level1", "Level2"}) {
    for (const Mutant& m : ContentMutants(ReadText(SourceAssets() + "/scenes/" + level + ".json"))) {
      SCOPED_TRACE(std::string(level) + ": " + m.name);
      LogCapture log;
      PlayScene(m.text, std::string("LevelSolutions/") + level);
      ++g_mutantsRun;
    }
  }
}

// Every list with a limit, and files past the size of JSON files: one line
// names the file and the limit, and nothing of the file is used.
TEST_F(BadInputTest, LimitsAreRefusedWithOneLineNamingTheFileAndTheLimit) {
  auto list = [](size_t n, const std::string& item) {
    std::string out = "[";
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
    return out + "]";
  };
  auto properties = [](size_t n) {
    std::string out = "{";
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string("\"_P") + std::to_string(i) + "\": 1";
    return out + "}";
  };
  auto sparse = [&](const std::string& rel) {
    WriteFile(root + "/" + rel, "{}");
    fs::resize_file(root + "/" + rel, JsonText::kMaxFileBytes + 1);
  };
  const std::string move = R"({"target": {"hash": "h"}, "receivers": [{"hash": "r"}]})";
  struct Case {
    std::string name;
    std::function<void()> write;  // the file under the assets copy
    std::function<bool()> load;   // true when the loader gave something
    std::string line;
  };
  const std::vector<Case> cases = {
      {"runs", [&] { WriteFile(root + "/S.json", "{\"runs\": " + list(LevelSolution::kMaxRuns + 1, "{}") + "}"); },
       [&] { return LevelSolution::LoadFile(root + "/S.json", "S") != nullptr; },
       "solution S: /runs: 10001 runs, more than the 10000 a solution may have"},
      {"moves and receivers",
       [&] { WriteFile(root + "/S.json", "{\"runs\": [{\"moves\": " + list(50001, move) + "}]}"); },
       [&] { return LevelSolution::LoadFile(root + "/S.json", "S") != nullptr; },
       "solution S: /runs/0/moves/50000: more than the 100000 moves and receivers a solution may have"},
      // Accepted without a word before: a turn no float holds in a run past
      // the first, a name of millions of characters.
      {"turn beyond a float",
       [&] {
         std::string runs = list(40, "{}");
         runs.pop_back();  // the closing bracket: run 40 follows
         WriteFile(root + "/S.json",
                   "{\"runs\": " + runs + R"(, {"moves": [{"target": {"hash": "h"}, "inputX": -1.7e308}]}]})");
       },
       [&] { return LevelSolution::LoadFile(root + "/S.json", "S") != nullptr; },
       "solution S: /runs/40/moves/0/inputX: -1.7e+308 is beyond the range of a float"},
      {"solution name",
       [&] {
         WriteFile(root + "/S.json", R"({"runs": [{"moves": [{"target": {"hash": "h", "name": ")" +
                                         std::string(5'000'000, 'n') + R"("}}]}]})");
       },
       [&] { return LevelSolution::LoadFile(root + "/S.json", "S") != nullptr; },
       "solution S: /runs/0/moves/0/target/name: 5000000 characters, more than the 1024 a name may have"},
      {"solution file", [&] { sparse("S.json"); },
       [&] { return LevelSolution::LoadFile(root + "/S.json", "S") != nullptr; },
       "solution S: the file has 33554433 bytes, more than the 32 MiB a JSON file may have"},
      {"shader properties",
       [&] {
         WriteFile(root + "/shaders/Big.shader.json",
                   "{\"name\": \"Big\", \"properties\": " +
                       list(Shader::kMaxProperties + 1, R"({"name": "_C", "type": "Color"})") + "}");
       },
       [&] { return AssetDatabase::Current().Load<Shader>("shaders/Big.shader.json") != nullptr; },
       "Shader: shaders/Big.shader.json: 257 properties, more than the 256 a shader may declare"},
      {"material properties",
       [&] {
         WriteFile(root + "/materials/Big.json",
                   "{\"shader\": \"Quindle/Flat\", \"properties\": " + properties(257) + "}");
       },
       [&] {
         auto m = AssetDatabase::Current().Load<Material>("materials/Big.json");
         return m && m->HasProperty("_P0");
       },
       "Material: materials/Big.json: 257 properties, more than the 256 a shader may declare; none is read"},
      {"material file", [&] { sparse("materials/Big.json"); },
       [&] { return AssetDatabase::Current().Load<Material>("materials/Big.json") != nullptr; },
       "Material: materials/Big.json: the file has 33554433 bytes, more than the 32 MiB a JSON file may have"},
      {"mesh font",
       [&] {
         WriteFile(root + "/fonts/Big.meshfont.json", "{\"characterMeshes\": " + list(65537, "\"meshes/A.obj\"") + "}");
       },
       [&] { return AssetDatabase::Current().Load<MeshFont>("fonts/Big.meshfont.json") != nullptr; },
       "mesh font assets/fonts/Big.meshfont.json: /characterMeshes: 65537 entries, more than the 65536 a mesh font may "
       "have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InRuntime([&](Runtime&) {
      MeshFont::RegisterLoaderInternal();
      c.write();
      LogCapture log;
      EXPECT_FALSE(c.load());
      EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.line});
    });
  }

  // A store past the size is no store: moved aside, with one line.
  const std::string prefs = root + "/prefs/prefs.json";
  sparse("prefs/prefs.json");
  LogCapture log;
  Preferences p(prefs);
  const auto warnings = log.Texts(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("prefs: " + prefs +
                                  ": has 33554433 bytes, more than the 32 MiB a JSON file may have; "
                                  "starting with defaults, the bad file is kept as ",
                              0),
            0u)
      << warnings[0];
}

// ---- faults found by the mutants ------------------------------------------

// Level2.json with a removal target's material replaced by {"ref": ...}: the
// renderer kept no material and the removal target read its colour from null.
TEST_F(BadInputTest, RemovalTargetWithoutMaterialIsDisabled) {
  json doc = json::parse(ReadText(SourceAssets() + "/scenes/Level2.json"));
  // The first object of the scene that carries a removal target.
  std::function<json*(json&)> firstTarget = [&](json& o) -> json* {
    if (o.contains("components"))
      for (const json& c : o["components"])
        if (c.value("type", "") == "RemovalTarget") return &o;
    for (const char* key : {"objects", "children"})
      if (o.contains(key))
        for (json& child : o[key])
          if (json* t = firstTarget(child)) return t;
    return nullptr;
  };
  json* target = firstTarget(doc);
  ASSERT_NE(target, nullptr);
  for (json& c : (*target)["components"])
    if (c["type"] == "MeshRenderer") c["fields"]["material"] = {{"ref", "No/Such/Object"}};
  LogCapture log;
  RunScene(doc.dump());
  EXPECT_TRUE(log.ContainsSubstring("needs a mesh filter with a mesh and a mesh renderer with a material"));
}

// The targets of a level file (Room/Targets) and the target its first
// recorded move removes.
json& LevelTargets(json& doc) {
  for (json& o : doc["objects"])
    if (o.value("name", "") == "Room")
      for (json& c : o["children"])
        if (c.value("name", "") == "Targets") return c["children"];
  throw std::runtime_error("no Room/Targets");
}

std::string FirstMoveTarget(const std::string& solutionText) {
  return json::parse(solutionText)["runs"][0]["moves"][0]["target"]["name"];
}

json& RemovalTargetFields(json& target) {
  for (json& c : target["components"])
    if (c["type"] == "RemovalTarget") return c["fields"];
  throw std::runtime_error("no RemovalTarget");
}

// Level1's first target to go gets a band without a material as its
// secondary object, flashing part and extra part: the flashing set-up 0.1 s
// after start and the recolouring at the removal read its material.
TEST_F(BadInputTest, PartsWithoutAMaterialAreNamedAndLeftOut) {
  json doc = json::parse(ReadText(SourceAssets() + "/scenes/Level1.json"));
  const std::string first = FirstMoveTarget(ReadText(SourceAssets() + "/resources/LevelSolutions/Level1.json"));
  for (json& t : LevelTargets(doc)) {
    if (t["name"] != first) continue;
    t["children"].push_back({{"name", "Band"}, {"components", json::array({{{"type", "MeshRenderer"}}})}});
    const json band = {{"ref", "Room/Targets/" + first + "/Band"}};
    json& fields = RemovalTargetFields(t);
    fields["nextColorReference"] = band;
    fields["flashingParts"] = json::array({band});
    fields["extraParts"] = json::array({band});
  }
  LogCapture log;
  PlayScene(doc.dump(), "LevelSolutions/Level1", 12);
  // One line each time the level starts, never one per frame.
  const size_t lines =
      log.Count("RemovalTarget " + first +
                ": Band has a renderer without a material; it is left out of the target's colours and effects");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 3u);
  EXPECT_TRUE(log.ContainsSubstring("autoplay: scene Mutant: playing run 0"));
}

// Level1 with a target's material a file that does not parse (the first in
// the file that the first move does not remove): the fail observer asked it
// for its receivers after that removal.
TEST_F(BadInputTest, ATargetWhoseMaterialIsRefusedIsLeftOut) {
  WriteFile(root + "/materials/Broken.json", "{\"shader\": ");
  json doc = json::parse(ReadText(SourceAssets() + "/scenes/Level1.json"));
  const std::string first = FirstMoveTarget(ReadText(SourceAssets() + "/resources/LevelSolutions/Level1.json"));
  std::string broken;
  for (json& t : LevelTargets(doc)) {
    if (t["name"] == first || !broken.empty()) continue;
    broken = t["name"];
    for (json& c : t["components"])
      if (c["type"] == "MeshRenderer") c["fields"]["material"] = {{"asset", "materials/Broken.json"}};
  }
  LogCapture log;
  PlayScene(doc.dump(), "LevelSolutions/Level1", 12);
  // One line each time the level starts (a level played on its own starts
  // again once completed), never one per frame.
  const size_t lines =
      log.Count("RemovalTarget " + broken + " needs a mesh filter with a mesh and a mesh renderer with a material");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 3u);
  EXPECT_TRUE(AnyLineNames(log, "Broken.json"));
}

// A camera 1e31 away: its rays aborted inside the ray library.
TEST_F(BadInputTest, ACameraTooFarAwayIsBroughtBack) {
  json doc = json::parse(ReadText(SourceAssets() + "/scenes/Level1.json"));
  json& orbit = doc["/objects/0/components/1/fields"_json_pointer];
  orbit["distanceHorizontal"] = 1e31;
  orbit["targetPosition"] = json::array({0, 5e30, 0});
  LogCapture log;
  RunScene(doc.dump(), 120);
  SUCCEED();
}

// An input script whose touches land far off the screen, played in the test
// room: a touch at y = 5e30 turned the pitch to an angle no loop could wrap,
// and the frame never ended.
TEST_F(BadInputTest, TouchesFarOffTheScreenLeaveTheGameRunning) {
  json script = json::parse(ReadText(std::string(QUINDLE_SOURCE_DIR) + "/tests/e2e/data/TestRoomSolve.json"));
  int n = 0;
  for (size_t e = 0; e < script["events"].size(); ++e)
    for (const char* end : {"from", "to"})
      for (size_t axis = 0; axis < 2; ++axis) {
        json d = script;
        d["events"][e][end][axis] = (n++ % 2) ? -3e38 : 5e30;
        SCOPED_TRACE(d["events"][e].dump());
        WriteFile(root + "/Far.json", d.dump());
        ProcessResult r =
            RunProcess("/usr/bin/timeout", {"60", QuindleExe(), "--headless", "--scene", "TestRoom", "--input",
                                            root + "/Far.json", "--seconds", "12", "--prefs", root + "/far.prefs"});
        EXPECT_EQ(r.status, 0) << r.output;
        ++g_mutantsRun;
      }
}

// A number too large for a double at every place of a material, in each of
// the forms the mutants write: the loader names the file every time.
TEST_F(BadInputTest, NumberTooLargeAnywhereInAMaterialNamesTheFile) {
  const json doc = json::parse(ReadText(SourceAssets() + "/materials/DawnPlum.json"));
  std::vector<json::json_pointer> places;
  CollectPointers(doc, json::json_pointer(), places);
  for (const json::json_pointer& at : places)
    for (const char* big : {"1e400", "-1e400", "123456789e999"}) {
      SCOPED_TRACE(at.to_string() + " = " + big);
      json d = doc;
      d[at] =
          "\x01"
          "big";
      std::string t = d.dump();
      const std::string marker = "\"\\u0001big\"";
      t.replace(t.find(marker), marker.size(), big);
      WriteFile(root + "/materials/Mutant.json", t);
      LogCapture log;
      InRuntime([&](Runtime&) { (void)AssetDatabase::Current().Load<Material>("materials/Mutant.json"); });
      EXPECT_TRUE(AnyLineNames(log, "Mutant.json")) << t;
      ++g_mutantsRun;
    }
}

// An empty scene file: LoadFile gives nullptr, and making that the active
// scene dereferenced it.
TEST_F(BadInputTest, NoSceneGivenBecomesAnEmptyScene) {
  LogCapture log;
  RunScene("");
  EXPECT_TRUE(AnyLineNames(log, "Mutant.json"));
  EXPECT_TRUE(log.ContainsSubstring("SceneManager.SetActiveScene: no scene given"));
}

// A number too large for a double threw an out-of-range error that only the
// material loader caught: the game aborted, and a store holding one was
// never moved aside, so every later start aborted too.
TEST_F(BadInputTest, NumberTooLargeForADoubleIsOneLineInEveryLoader) {
  const std::string text = "{\"a\": 1e400}";
  const std::string place = "line 1, column 7";
  const std::string reason = "number too large for a double: 1e400";
  struct Case {
    const char* kind;
    std::string label;  // the file as the line names it
    std::function<void()> load;
  };
  const std::string prefsPath = root + "/prefs/prefs.json";
  const std::vector<Case> cases = {
      {"scene", "scene assets/scenes/Mutant.json", [&] { RunScene(text); }},
      {"template", "template assets/resources/Mutant.json",
       [&] {
         WriteFile(root + "/resources/Mutant.json", text);
         InRuntime([](Runtime&) { EXPECT_EQ(Resources::Instantiate("Mutant"), nullptr); });
       }},
      {"solution", "solution resources/LevelSolutions/Mutant.json",
       [&] {
         WriteFile(root + "/Mutant.json", text);
         EXPECT_EQ(LevelSolution::LoadFile(root + "/Mutant.json", "resources/LevelSolutions/Mutant.json"), nullptr);
       }},
      {"input script", root + "/Script.json",
       [&] {
         WriteFile(root + "/Script.json", text);
         EXPECT_TRUE(InputScript::Load(root + "/Script.json").events().empty());
       }},
      {"material", "materials/Mutant.json",
       [&] {
         WriteFile(root + "/materials/Mutant.json", text);
         InRuntime(
             [](Runtime&) { EXPECT_EQ(AssetDatabase::Current().Load<Material>("materials/Mutant.json"), nullptr); });
       }},
      {"preferences", prefsPath,
       [&] {
         WriteFile(prefsPath, text);
         Preferences p(prefsPath);
         p.SetInt("Quindle::1::LevelCompleted::Level1", 1);
         EXPECT_TRUE(p.Save());
         EXPECT_EQ(Preferences(prefsPath).GetInt("Quindle::1::LevelCompleted::Level1", 0), 1);
         int asideWithText = 0;
         for (const auto& e : fs::directory_iterator(root + "/prefs"))
           asideWithText +=
               e.path().filename().string().starts_with("prefs.json.corrupt-") && ReadText(e.path()) == text;
         EXPECT_EQ(asideWithText, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    LogCapture log;
    c.load();
    int naming = 0;
    std::string all;
    for (const LogLine& l : log.Lines()) {
      all += l.text + "\n";
      if (l.text.find(c.label) != std::string::npos && l.text.find(place) != std::string::npos &&
          l.text.find(reason) != std::string::npos)
        ++naming;
    }
    EXPECT_EQ(naming, 1) << all;
  }
}

// ---- binary assets: small fixtures written here ----------------------------

std::string SmallPng() {
  // 1x1 RGBA PNG.
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string SmallWav() {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data(800, '\0');  // 400 mono 16-bit samples
  std::string fmt = u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32(uint32_t(data.size())) + data;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

std::vector<Mutant> BinaryMutants(const std::string& bytes, uint32_t seed) {
  std::vector<Mutant> out;
  std::mt19937 rng(seed);
  const size_t n = bytes.size();
  for (size_t cut : {size_t(0), size_t(4), size_t(8), size_t(12), size_t(20), size_t(33), n / 2, n - 12, n - 1})
    if (cut <= n) out.push_back({"truncated at " + std::to_string(cut), bytes.substr(0, cut)});
  for (int i = 0; i < 12; ++i) {
    std::string b = bytes;
    size_t p = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    b[p] = char(std::uniform_int_distribution<int>(0, 255)(rng));
    out.push_back({"byte changed at " + std::to_string(p), b});
  }
  // Sizes in the header pushed to the limit.
  for (size_t at : {size_t(4), size_t(16), size_t(18), size_t(40)}) {
    if (at + 4 > n) continue;
    std::string b = bytes;
    b[at] = b[at + 1] = b[at + 2] = b[at + 3] = '\xff';
    out.push_back({"size at " + std::to_string(at) + " = max", b});
  }
  return out;
}

TEST_F(BadInputTest, TruncatedPngGivesNoTexture) {
  std::string png = SmallPng();
  {
    WriteFile(root + "/Ok.png", png);
    LoadError error;
    ASSERT_NE(Texture::LoadPng(root + "/Ok.png", error), nullptr) << error.Text();
  }
  for (const Mutant& m : BinaryMutants(png, 77)) {
    SCOPED_TRACE(m.name);
    WriteFile(root + "/Bad.png", m.text);
    LoadError error;
    auto t = Texture::LoadPng(root + "/Bad.png", error);
    ++g_mutantsRun;
    if (!t) {
      EXPECT_NE(error.kind, LoadError::Kind::None);
      EXPECT_NE(error.Text().find("Bad.png"), std::string::npos) << error.Text();
    }
    // Through the asset database too, as a scene names it.
    WriteFile(root + "/textures/Bad.png", m.text);
    InRuntime([&](Runtime&) { (void)AssetDatabase::Current().Load<Texture>("textures/Bad.png"); });
  }
}

TEST_F(BadInputTest, TruncatedWavGivesASilentClip) {
  std::string wav = SmallWav();
  {
    WriteFile(root + "/Ok.wav", wav);
    LogCapture log;
    ASSERT_TRUE(AudioClip::Load(root + "/Ok.wav")->IsValid());
  }
  for (const Mutant& m : BinaryMutants(wav, 99)) {
    SCOPED_TRACE(m.name);
    WriteFile(root + "/Bad.wav", m.text);
    LogCapture log;
    auto clip = AudioClip::Load(root + "/Bad.wav");
    ++g_mutantsRun;
    ASSERT_NE(clip, nullptr);
    if (!clip->IsValid()) {
      EXPECT_EQ(clip->Length(), 0);
      EXPECT_TRUE(AnyLineNames(log, "Bad.wav"));
    }
  }
}

TEST_F(BadInputTest, CorruptObjMeshGivesAnErrorOrAMesh) {
  const std::string obj =
      "# a quad\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 1\n"
      "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
  std::vector<Mutant> mutants = {
      {"face index past the end", "v 0 0 0\nv 1 0 0\nf 1 2 99\n"},
      {"negative index before the start", "v 0 0 0\nf -5 -6 -7\n"},
      {"zero index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
      {"bad uv and normal index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9/9 2/9/9 3/9/9\n"},
      {"not numbers", "v a b c\nv nan inf -inf\nv 1e999 0 0\nf 1 2 3\n"},
      {"face of two", "v 0 0 0\nv 1 0 0\nf 1 2\n"},
      {"empty", ""},
      {"binary junk", std::string("\0\xff\x01v\n f\n", 8)},
      {"huge index", "v 0 0 0\nf 1 2 99999999999999999999\n"},
  };
  for (size_t cut : {size_t(3), obj.size() / 3, obj.size() / 2, obj.size() - 4})
    mutants.push_back({"truncated at " + std::to_string(cut), obj.substr(0, cut)});
  for (const Mutant& m : mutants) {
    SCOPED_TRACE(m.name);
    std::string error;
    LogCapture log;
    auto mesh = ObjMeshReader::ReadText(m.text, "Bad", error);
    ++g_mutantsRun;
    if (!mesh) {
      EXPECT_FALSE(error.empty());
    }
    // The asset loader names the file.
    WriteFile(root + "/meshes/Bad.obj", m.text);
    InRuntime([&](Runtime&) {
      if (!AssetDatabase::Current().Load<Mesh>("meshes/Bad.obj")) {
        EXPECT_TRUE(AnyLineNames(log, "meshes/Bad.obj"));
      }
    });
  }
}

}  // namespace
