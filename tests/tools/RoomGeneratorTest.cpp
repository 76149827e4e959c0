// The room generator: every difficulty gives a room that the solver proves,
// inside its band, keeping the rules every generated room keeps; each is
// checked here afresh from the files written, not from the generator's word.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameStatics.h"
#include "game/quote/Quote.h"
#include "game/solutions/LevelSolution.h"
#include "support/ScratchFolder.h"
#include "tools/generate/ColourVision.h"
#include "tools/generate/RoomGenerator.h"
#include "tools/solve/LevelSolver.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

struct Case {
  int difficulty;
  uint64_t seed;
  const char* layout;  // the layout the seed's room is kept in, as the level tables name it
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  return "Difficulty" + std::to_string(info.param.difficulty) + "Seed" + std::to_string(info.param.seed);
}

// Whether every corner of every wall and floor lies on screen from the start
// view at a screen of w x h pixels.
std::string OffScreen(int w, int h) {
  Screen::SetResolution(w, h);
  Camera* cam = Camera::main();
  if (!cam) return "no main camera";
  cam->ResetAspect();
  for (Renderer* r : Runtime::Current()->scenes().FindObjectsOfType<Renderer>()) {
    GameObject* parent = r->transform()->parent() ? r->transform()->parent()->gameObject() : nullptr;
    if (!parent || parent->name() != "Walls") continue;
    const Bounds b = r->bounds();
    for (int i = 0; i < 8; ++i) {
      const Vector3 c(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z);
      const Vector3 v = cam->WorldToViewportPoint(c);
      if (v.z <= 0 || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1)
        return r->gameObject()->name() + " leaves the " + std::to_string(w) + "x" + std::to_string(h) + " screen";
    }
  }
  return {};
}

}  // namespace

class RoomGeneratorTest : public ::testing::TestWithParam<Case> {};

TEST_P(RoomGeneratorTest, ProvenInsideItsBandAndKeepsTheRules) {
  const Case c = GetParam();
  testsupport::ScratchFolder dir("room-generator");
  GenerateOptions o;
  o.difficulty = c.difficulty;
  o.seed = c.seed;
  o.name = "Probe";
  o.assetsRoot = SourcePath("assets");
  o.workers = 2;
  const GeneratedRoom room = RoomGenerator::Generate(o);
  ASSERT_TRUE(room.found) << room.error;
  const std::string scene = dir / "Probe.json";
  std::ofstream(scene) << room.scene;

  // The solver, run again on the scene as written: winnable, the whole search,
  // a quiet start, and the figures the report gives.
  SolverOptions so;
  so.sceneFile = scene;
  so.assetsRoot = SourcePath("assets");
  so.maxStates = 5000;
  SolverReport r;
  {
    LogCapture quiet;
    r = LevelSolver(so).Solve();
  }
  GameStatics::ResetAll();
  ASSERT_TRUE(r.loaded) << r.error;
  EXPECT_TRUE(r.solvable);
  EXPECT_FALSE(r.truncated);
  EXPECT_TRUE(r.startQuiet) << "a target blends at or next to the start view";
  EXPECT_TRUE(r.goneAtStart.empty());
  EXPECT_EQ(r.statesExplored, room.states);
  EXPECT_DOUBLE_EQ(r.randomWinChance, room.randomWinChance);

  const DifficultyBand band = RoomGenerator::Band(c.difficulty);
  EXPECT_GE(r.randomWinChance, band.minRandomWin - 1e-9);
  EXPECT_LE(r.randomWinChance, band.maxRandomWin + 1e-9);
  EXPECT_GE(r.deadEnds, band.minDeadEnds);
  EXPECT_LE(r.deadEnds, band.maxDeadEnds);
  EXPECT_GE(r.shortestWin, band.minViews);
  EXPECT_GE(r.statesExplored, band.minStates);
  EXPECT_LE(r.statesExplored, band.maxStates);

  // The recorded runs: the first wins, taking every target.
  std::shared_ptr<LevelSolution> solution = LevelSolution::Parse(room.solution, "generated solution");
  ASSERT_TRUE(solution);
  ASSERT_FALSE(solution->runs.empty());
  EXPECT_TRUE(solution->runs[0].leadsToWin);
  EXPECT_EQ(static_cast<int>(solution->runs[0].moves.size()), r.targets);

  // The start view and the colours, in the loaded scene.
  GameStatics::ResetAll();
  Quote::_SkipNextStart = true;
  LogCapture log;
  Runtime rt;
  rt.SetAssetsRoot(SourcePath("assets"));
  EngineServices::Install(rt);
  SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadFile(scene));
  rt.Step(1 / 60.f);
  EXPECT_EQ(OffScreen(540, 960), "");
  EXPECT_EQ(OffScreen(768, 1024), "");
  std::vector<Color> colours = {Color(0.82f, 0.82f, 0.80f, 1)};  // the used grey
  for (Renderer* rend : rt.scenes().FindObjectsOfType<Renderer>()) {
    const std::shared_ptr<Material> m = rend->sharedMaterial();
    if (!m || !m->HasProperty("_Color") || m->shaderName() != "Quindle/Flat") continue;
    const Color col = m->GetColor("_Color");
    if (std::none_of(colours.begin(), colours.end(), [&](const Color& k) { return k == col; })) colours.push_back(col);
  }
  EXPECT_GE(colours.size(), 4u);
  for (size_t i = 0; i < colours.size(); ++i)
    for (size_t j = i + 1; j < colours.size(); ++j) {
      const Srgb a = {colours[i].r, colours[i].g, colours[i].b}, b = {colours[j].r, colours[j].g, colours[j].b};
      Vision v;
      const double d = ColourVision::WorstDeltaE(a, b, &v);
      EXPECT_GE(d, RoomGenerator::kMinDeltaE) << "colours " << i << " and " << j << " under " << ColourVision::Name(v);
    }

  // The layout the seed picked, in the report too; a title of words, and a
  // quote line on the hard days only.
  EXPECT_EQ(room.layout, c.layout) << "the seed's room is kept in another layout than this table says";
  EXPECT_NE(room.report.find("\"layout\": \"" + room.layout + "\""), std::string::npos);
  EXPECT_FALSE(room.title.empty());
  EXPECT_EQ(room.title.find_first_of("0123456789"), std::string::npos) << room.title;
  EXPECT_EQ(!room.quote.empty(), c.difficulty >= 8);
}

// Two seeds per difficulty, and between them every layout of the level
// tools' rooms the generator draws (seeds chosen among the first four for
// rooms found quickly, to keep the suite's time).
INSTANTIATE_TEST_SUITE_P(
    EveryDifficulty, RoomGeneratorTest,
    ::testing::Values(Case{1, 1, "box"}, Case{1, 2, "split"}, Case{2, 1, "split"}, Case{2, 2, "columns"},
                      Case{3, 1, "gallery, steps"}, Case{3, 2, "raised floor, ramp"}, Case{4, 1, "L-shaped"},
                      Case{4, 2, "gallery, steps"}, Case{5, 1, "raised floor, steps"}, Case{5, 2, "arch"},
                      Case{6, 1, "arch"}, Case{6, 2, "free walls"}, Case{7, 1, "free walls"}, Case{7, 2, "free walls"},
                      Case{8, 1, "raised floor, steps"}, Case{8, 4, "arch"}, Case{9, 1, "split"}, Case{9, 3, "columns"},
                      Case{10, 1, "raised floor, steps"}, Case{10, 4, "columns"}),
    Name);

namespace {

// The room's objects of one group (Walls, Props, Targets) by name.
std::map<std::string, nlohmann::json> Group(const nlohmann::json& scene, const std::string& group) {
  std::map<std::string, nlohmann::json> out;
  for (const nlohmann::json& o : scene["objects"])
    if (o.value("name", "") == "Room")
      for (const nlohmann::json& g : o["children"])
        if (g.value("name", "") == group)
          for (const nlohmann::json& c : g["children"]) out[c["name"].get<std::string>()] = c;
  return out;
}

nlohmann::json FieldsOf(const nlohmann::json& o, const std::string& type) {
  for (const nlohmann::json& c : o["components"])
    if (c.value("type", "") == type) return c.value("fields", nlohmann::json::object());
  return nullptr;
}

}  // namespace

// Every layout the generator draws is one the level tools read and lay out
// the same way from its description: the same walls, pieces round openings,
// floors and props, where the generator put them, linked alike, and the
// room named as the level tables name it. No solver runs here.
TEST(RoomLayoutTest, EveryLayoutIsTheOneTheLevelToolsMakeOfItsDescription) {
  testsupport::ScratchFolder dir("room-layouts");
  std::vector<std::string> files;
  std::map<std::string, GeneratedRoom> drafts;
  for (int kind = 0; kind < RoomLayout::kKinds; ++kind) {
    GenerateOptions o;
    o.difficulty = 6;
    o.seed = 7;
    o.layout = kind;
    o.assetsRoot = SourcePath("assets");
    const std::string name = RoomLayout::KindName(static_cast<LayoutKind>(kind));
    GeneratedRoom draft;
    for (int k = 0; k < 20 && draft.description.empty(); ++k) draft = RoomGenerator::Draft(o, k);
    ASSERT_FALSE(draft.description.empty()) << name << ": " << draft.error;
    files.push_back(dir / (name + ".level"));
    std::ofstream(files.back()) << draft.description;
    drafts[name] = draft;
  }
  std::vector<std::string> args = {"--out", dir.path().string()};
  args.insert(args.end(), files.begin(), files.end());
  ProcessResult made = RunProcess(SourcePath("tools/levelgen/levelgen.py"), args);
  ASSERT_EQ(made.status, 0) << made.output;
  args.erase(args.begin(), args.begin() + 2);
  args.insert(args.begin(), "--check");
  ProcessResult check = RunProcess(SourcePath("tools/levelgen/levelgen.py"), args);
  ASSERT_EQ(check.status, 0) << check.output;

  std::set<std::string> layouts, nouns;
  for (const auto& [name, draft] : drafts) {
    SCOPED_TRACE(name);
    layouts.insert(draft.layout);
    // "Five on the Coral Terrace": the words after the colour name the layout.
    const size_t the = draft.title.find(" the ");
    ASSERT_NE(the, std::string::npos) << draft.title;
    nouns.insert(draft.title.substr(draft.title.find(' ', the + 5) + 1));
    EXPECT_NE(check.output.find(name + ": " + std::to_string(draft.targets) + " targets, "), std::string::npos);
    EXPECT_NE(check.output.find(", room " + draft.layout + "\n"), std::string::npos) << check.output;
    std::ifstream in(dir / (name + ".json"));
    const nlohmann::json theirs = nlohmann::json::parse(in);
    const nlohmann::json ours = nlohmann::json::parse(draft.scene);
    for (const char* group : {"Walls", "Props", "Targets"}) {
      const auto a = Group(ours, group), b = Group(theirs, group);
      ASSERT_EQ(a.size(), b.size()) << group;
      for (const auto& [object, mine] : a) {
        SCOPED_TRACE(object);
        ASSERT_TRUE(b.count(object));
        const nlohmann::json& other = b.at(object);
        for (const char* key : {"position", "rotation", "scale"}) {
          const nlohmann::json x = mine.value(key, nlohmann::json::array({0, 0, 0}));
          const nlohmann::json y = other.value(key, nlohmann::json::array({0, 0, 0}));
          for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i].get<double>(), y[i].get<double>(), 1e-3) << key;
        }
        EXPECT_EQ(FieldsOf(mine, "MeshRenderer"), FieldsOf(other, "MeshRenderer"));
        EXPECT_EQ(FieldsOf(mine, "BackgroundLink"), FieldsOf(other, "BackgroundLink"));
        EXPECT_EQ(FieldsOf(mine, "RemovalTarget"), FieldsOf(other, "RemovalTarget"));
      }
    }
  }
  EXPECT_EQ(layouts.size(), static_cast<size_t>(RoomLayout::kKinds));
  EXPECT_EQ(nouns.size(), static_cast<size_t>(RoomLayout::kKinds)) << "two layouts share a title";
}

TEST(ColourVisionTest, SimulationsCloseTheGapsEachDeficiencyLoses) {
  // Pairs each vision is known to lose: red/green to the red- and green-blind,
  // blue/green to the blue-blind, while normal eyes tell all apart.
  struct Pair {
    Srgb a, b;
    Vision loses;
  };
  const Pair pairs[] = {{{0.80, 0.35, 0.20}, {0.45, 0.55, 0.20}, Vision::Protanopia},
                        {{0.80, 0.35, 0.20}, {0.45, 0.55, 0.20}, Vision::Deuteranopia},
                        {{0.30, 0.60, 0.90}, {0.30, 0.75, 0.55}, Vision::Tritanopia}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(ColourVision::Name(p.loses));
    const double normal = ColourVision::DeltaE(p.a, p.b);
    const double seen =
        ColourVision::DeltaE(ColourVision::Simulate(p.a, p.loses), ColourVision::Simulate(p.b, p.loses));
    EXPECT_GT(normal, 20);
    EXPECT_LT(seen, normal / 2);
  }
  // White and black lie the whole lightness scale, 100, apart.
  EXPECT_NEAR(ColourVision::DeltaE({1, 1, 1}, {0, 0, 0}), 100, 0.5);
  EXPECT_DOUBLE_EQ(ColourVision::WorstDeltaE({0.3, 0.4, 0.5}, {0.3, 0.4, 0.5}), 0);
}
