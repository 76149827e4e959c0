// The development room that ships with the game (--scene DevRoom): each of
// its pieces, played by an input script as a developer would try it, does
// its job, and the room is reached only by name, never from the level select.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugLines.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameStatics.h"
#include "game/devtools/ColorSwitch.h"
#include "game/devtools/DevelopmentView.h"
#include "game/devtools/PickupObjectController.h"
#include "game/devtools/PlatformRestrictedObject.h"
#include "game/devtools/TapeMachine.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "support/ScratchFolder.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

class DevRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStatics::ResetAll();
    rt.SetAssetsRoot(SourcePath("assets"));
    EngineServices::Install(rt);
    int errors = 0;
    std::unique_ptr<Scene> scene = SceneLoader::LoadByName("DevRoom", &errors);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(errors, 0);
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(scene));
    view = std::make_unique<DevelopmentView>(rt);
    rt.RunFor(0.5f);
    orbit = rt.scenes().FindObjectOfType<CameraMouseOrbit>();
    ASSERT_NE(orbit, nullptr);
  }
  void TearDown() override {
    view.reset();
    DebugLines::SetEnabled(false);
  }
  // Plays `events` (input script records, times from now) for `seconds`.
  void Play(const nlohmann::json& events, float seconds) {
    nlohmann::json shifted = events;
    for (auto& e : shifted) e["t"] = e["t"].get<float>() + Time::time();
    const std::string path = dir / ("script" + std::to_string(scripts++) + ".json");
    testsupport::WriteText(path, nlohmann::json{{"events", shifted}}.dump());
    InputSystem::Current()->AddScript(path);
    rt.RunFor(seconds);
  }
  // Where a world point shows on screen, for a script's coordinates.
  static nlohmann::json ScreenOf(const Vector3& world) {
    const Vector3 s = Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  static GameObject* Object(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    EXPECT_NE(go, nullptr) << name;
    return go;
  }
  float Yaw() const { return orbit->transform()->eulerAngles().y; }

  LogCapture log;
  Runtime rt;
  testsupport::ScratchFolder dir{"quindle-devroom"};
  int scripts = 0;
  std::unique_ptr<DevelopmentView> view;
  CameraMouseOrbit* orbit = nullptr;
};

}  // namespace

// The room loads clean but for the one line the path component always gives
// (it has no path to follow), and no menu, level list or tutorial names it.
TEST_F(DevRoomTest, LoadsCleanAndIsReachedOnlyByName) {
  std::vector<std::string> errors = log.Texts(LogLevel::Error);
  EXPECT_EQ(errors, std::vector<std::string>{"Spline is not set on Handle"});
  for (const char* file : {"resources/GameFlow.json", "scenes/Menu.json", "scenes/Boot.json"})
    EXPECT_EQ(testsupport::ReadText(SourcePath(std::string("assets/") + file)).find("DevRoom"), std::string::npos)
        << file;
  for (const auto& e : fs::recursive_directory_iterator(SourcePath("assets/resources/MenuItems")))
    EXPECT_EQ(e.path().string().find("DevRoom"), std::string::npos) << e.path();
}

// E picks up the crate in the middle of the view; it turns with the camera;
// E again lets it fall to the floor where the turn has taken it.
TEST_F(DevRoomTest, EPicksUpTheCrateAndDropsItWhereTheCameraTookIt) {
  GameObject* crate = Object("Room/Bench/Crate");
  auto* body = crate->GetComponent<Rigidbody>();
  auto* pickup = Camera::main()->gameObject()->GetComponent<PickupObjectController>();
  ASSERT_NE(pickup, nullptr);
  const Vector3 start = crate->transform()->position();
  Play({{{"t", 0}, {"key", "press"}, {"code", "E"}}}, 0.5f);
  ASSERT_TRUE(pickup->_isCarrying);
  EXPECT_EQ(crate->transform()->parent(), Camera::main()->transform());
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(body->useGravity);
  // A quarter turn of the camera, then E.
  Play({{{"t", 0}, {"drag", "touch"}, {"from", {120, 300}}, {"to", {420, 300}}, {"duration", 0.5}},
        {{"t", 2.5}, {"key", "press"}, {"code", "E"}}},
       5);
  EXPECT_FALSE(pickup->_isCarrying);
  EXPECT_EQ(crate->transform()->parent(), Object("Room/Bench")->transform()) << "back where it was in the room";
  EXPECT_FALSE(body->isKinematic);
  const Vector3 end = crate->transform()->position();
  EXPECT_GT(glm::length(Vector2(end.x - start.x, end.z - start.z)), 1.0f) << "carried away by the turn";
  EXPECT_NEAR(end.y, 0.4f, 0.05f) << "fallen to the floor";
}

// A press on the handle holds the camera for the whole drag; the same drag
// elsewhere turns it.
TEST_F(DevRoomTest, PressingTheHandleHoldsTheCamera) {
  const nlohmann::json handle = ScreenOf(Object("Room/Bench/Handle")->transform()->position());
  const float before = Yaw();
  Play({{{"t", 0},
         {"drag", "touch"},
         {"from", handle},
         {"to", {handle[0].get<float>() + 250, handle[1]}},
         {"duration", 0.5}}},
       1.5f);
  EXPECT_NEAR(Yaw(), before, 0.01f);
  EXPECT_FALSE(orbit->locked) << "the release lets it go";
  Play({{{"t", 0}, {"drag", "touch"}, {"from", {150, 150}}, {"to", {400, 150}}, {"duration", 0.5}}}, 1.5f);
  EXPECT_GT(std::abs(Yaw() - before), 10.0f);
}

// One object exists only on the desktop, one only in a browser.
TEST_F(DevRoomTest, PlatformObjectsFollowThePlatform) {
  const bool web = Application::Platform() == RuntimePlatform::WebGLPlayer;
  std::map<std::string, bool> active;
  for (auto* r : rt.scenes().FindObjectsOfType<PlatformRestrictedObject>(true))
    active[r->gameObject()->name()] = r->gameObject()->activeSelf();
  EXPECT_EQ(active, (std::map<std::string, bool>{{"BrowserOnly", web}, {"DesktopOnly", !web}}));
}

// The tape machine and the colour switch are placeholders: they are there
// and a tap on them changes nothing.
TEST_F(DevRoomTest, PlaceholdersStandAndDoNothing) {
  GameObject* tape = Object("Room/Bench/TapeMachine");
  GameObject* toggle = Object("Room/Bench/ColorSwitch");
  EXPECT_NE(tape->GetComponent<TapeMachine>(), nullptr);
  EXPECT_NE(toggle->GetComponent<ColorSwitch>(), nullptr);
  const Color tapeColour = tape->GetComponent<Renderer>()->material()->GetColor("_Color");
  const Color switchColour = toggle->GetComponent<Renderer>()->material()->GetColor("_Color");
  const size_t lines = log.Lines().size();
  Play({{{"t", 0},
         {"touch", "tap"},
         {"x", ScreenOf(tape->transform()->position())[0]},
         {"y", ScreenOf(tape->transform()->position())[1]}},
        {{"t", 0.5},
         {"touch", "tap"},
         {"x", ScreenOf(toggle->transform()->position())[0]},
         {"y", ScreenOf(toggle->transform()->position())[1]}}},
       1.5f);
  EXPECT_EQ(tape->GetComponent<Renderer>()->material()->GetColor("_Color"), tapeColour);
  EXPECT_EQ(toggle->GetComponent<Renderer>()->material()->GetColor("_Color"), switchColour);
  EXPECT_EQ(log.Lines().size(), lines);
}

// The room's button and the development view's L both list the two probes;
// the view marks both probes' rays.
TEST_F(DevRoomTest, TargetsAreListedByTheButtonAndByL) {
  rt.RunFor(3);  // the level start has counted the targets
  auto* button = Object("DevUI/LogTargetsButton")->GetComponent<Button>();
  ASSERT_TRUE(button->Click());
  EXPECT_EQ(log.Count("Level has 2 (2 seen) removal targets:"), 1u);
  EXPECT_TRUE(log.ContainsSubstring("\tTealProbe: colour "));
  EXPECT_TRUE(log.ContainsSubstring("\tLeafProbe: colour "));
  Play({{{"t", 0}, {"key", "press"}, {"code", "F3"}}, {{"t", 0.5}, {"key", "press"}, {"code", "L"}}}, 1);
  EXPECT_EQ(log.Count("Level has 2 (2 seen) removal targets:"), 2u);
  std::set<std::string> marked;
  for (const auto& m : view->markers()) marked.insert(m.target->gameObject()->name());
  EXPECT_EQ(marked, (std::set<std::string>{"LeafProbe", "TealProbe"}));
}
