/*
 * Builds a small menu scene in code, over a temporary assets folder, and plays pointer input into
 * it frame by frame. Fresh replaces the runtime, writes the folder and makes an empty "Menu" scene
 * active; Build then fills that scene with camera, canvas, levels and the select, and runs one
 * frame. After that the tests move the shared manual pointer through Swipe and Tap, let time pass
 * with Run and read the result from the items and the orbit's target. Build appends to the item
 * list that Fresh clears, so a second Build needs a Fresh before it. TearDown drops the runtime
 * before its files.
 */
#include "game/ui/MenuFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TimelinePlayer.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameStatics.h"
#include "game/level/GameController.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/MenuLevelItem.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "engine/scene/internal/TemplateInternal.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Needs the assets root set and the shaders copied, as Fresh does. Each call makes a new material,
// so two items never share one. Intensity 2 and exponent 3 differ from the 1 that the sky test
// expects back, which makes a missed restore visible.
std::shared_ptr<Material> SkyMaterial(const Color& c1) {
  auto m = std::make_shared<Material>(AssetDatabase::Current().Load<Shader>("shaders/Sky.shader.json"));
  m->SetColor("_Color1", c1);
  m->SetColor("_Color2", Color(0, 0, 1, 1));
  m->SetFloat("_Intensity", 2);
  m->SetFloat("_Exponent", 3);
  return m;
}

// With a zero sizeDelta the rect is exactly the span between its anchors: {0, 0.1} to {0.1, 0.2}
// on a 540 by 960 screen is 54 by 96 px.
GameObject* UiRect(const char* name, GameObject* canvas, Vector2 anchorMin, Vector2 anchorMax) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(canvas->transform(), false);
  auto* r = go->AddComponent<RectTransform>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->sizeDelta = Vector2(0);
  go->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0));
  return go;
}

}  // namespace

void MenuFixture::Fresh() {
  // These are plain pointers into the scene of the old runtime, so they go before it does.
  items.clear();
  // Assigning the new runtime directly would construct it while the old one still lives; the reset
  // keeps the two from overlapping.
  rt.reset();
  rt = std::make_unique<Runtime>();
  GameStatics::ResetAll();
  root = ::testing::TempDir() + "quindle_menu_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The folder is named after the test, so the cases of one test reuse it and must not find files
  // from the round before.
  fs::remove_all(root);
  fs::create_directories(root + "/resources");
  fs::create_directories(root + "/scenes");
  fs::copy(std::string(QUINDLE_SOURCE_DIR) + "/assets/shaders", root + "/shaders", fs::copy_options::recursive);
  fs::copy(std::string(QUINDLE_SOURCE_DIR) + "/assets/materials", root + "/materials", fs::copy_options::recursive);
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a load can read it.
  std::ofstream(root + "/resources/Lock.json") << R"({"name": "Lock", "components": [
      {"type": "MenuLevelItem", "fields": {"skyboxMaterial": {"asset": "materials/Slate.json"}}}]})";
  std::ofstream(root + "/scenes/Menu.json") << R"({"objects": []})";
  rt->SetAssetsRoot(root);
  EngineServices::Install(*rt);
  Screen::SetResolution(540, 960);
  // Zero stands for an unknown density, for which the select assumes 160 dpi.
  Screen::SetDpi(0);
  SceneManagerInternal::SetActiveScene(rt->scenes(), std::make_unique<Scene>("Menu"));
}

void MenuFixture::TearDown() {
  rt.reset();
  fs::remove_all(root);
  Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
}

void MenuFixture::Build(int levels, const std::function<void(LevelSelectController&)>& configure) {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->transform()->SetPosition({0, 0, -10});
  cam->AddComponent<Camera>();
  orbit = cam->AddComponent<CameraMouseOrbit>();
  // With both off, what TargetX reads comes from the select and not from the orbit's own motion.
  orbit->autoMovement = false;
  orbit->interactable = false;

  GameObject* eventObject = GameObject::Create("EventSystem");
  auto* events = eventObject->AddComponent<EventSystem>();
  // Held by the event system and the fixture together, so that tests can press and move it between
  // frames.
  pointer = std::make_shared<ManualPointerInput>();
  events->SetPointerInput(pointer);

  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<RectTransform>();
  swipeArea = UiRect("SwipeArea", canvas, {0, 0}, {1, 1})->AddComponent<EventTrigger>();
  clickArea = UiRect("ClickArea", canvas, {0.1f, 0.3f}, {0.9f, 0.8f})->AddComponent<EventTrigger>();
  left = UiRect("Left", canvas, {0, 0.1f}, {0.1f, 0.2f})->AddComponent<Button>();
  right = UiRect("Right", canvas, {0.9f, 0.1f}, {1, 0.2f})->AddComponent<Button>();
  // Each arrow's chevron is a text child over its circle, as in the menu.
  for (Button* b : {left, right}) {
    // Must stay the first child of the button, where the tests look for the chevron.
    GameObject* glyph = GameObject::Create("Glyph");
    glyph->transform()->SetParent(b->transform(), false);
    glyph->AddComponent<RectTransform>();
    glyph->AddComponent<Text>()->text = "<";
  }
  kofi = UiRect("Kofi", canvas, {0.9f, 0.9f}, {1, 1})->AddComponent<Button>();
  GameObject* hint = UiRect("SwipeHint", canvas, {0.4f, 0.2f}, {0.6f, 0.25f});
  instruction = hint->GetComponent<Image>();
  instruction->SetColor(Color(1, 1, 1, 1));
  // Neither playing nor active at first, so a visible hint in a test was switched on by the
  // select.
  hint->AddComponent<TimelinePlayer>()->playOnAwake = false;
  hint->SetActive(false);

  auto makeItem = [&](const std::string& name, float skyIndex) {
    GameObject* go = GameObject::Create(name);
    // Items start on top of each other; the spacing that the tests measure is the select's work.
    go->transform()->SetPosition({0, 0, 0});
    GameObject* origin = GameObject::Create(name + "Origin");
    origin->transform()->SetParent(go->transform(), false);
    origin->transform()->SetLocalPosition({0, 1, 0});
    auto* item = go->AddComponent<MenuLevelItem>();
    item->cameraOrigin = origin->transform();
    item->skyboxMaterial = SkyMaterial(SkyColor(static_cast<int>(skyIndex)));
    return item;
  };
  GameObject* gameObject = GameObject::Create("Game");
  game = gameObject->AddComponent<GameController>();
  for (int i = 0; i < levels; ++i) {
    MenuLevelItem* item = makeItem("Item" + std::to_string(i), static_cast<float>(i));
    items.push_back(item->gameObject());
    SceneField scene;
    scene.m_SceneName = "Level" + std::to_string(i);
    // The position in this list is the level index, and the scene name matches the key under which
    // completion is stored.
    game->levels.push_back({scene, item, {}});
  }
  // Sky index 9 lies beyond the largest row the tests build, six levels, so it clashes with no
  // level's index.
  merch = makeItem("Merch", 9);
  select = gameObject->AddComponent<LevelSelectController>();
  TemplateInternal::RegisterLoader();  // a scene load would have done it
  select->lockedLevelPrefab = AssetDatabase::Current().Load<Template>("resources/Lock.json");
  select->clickArea = clickArea;
  select->swipeArea = swipeArea;
  select->buttonLeft = left;
  select->buttonRight = right;
  select->koFiButton = kofi;
  select->swipeInstructionAnimation = instruction;
  select->merchItem = merch;
  select->merchUrl = "https://quindle.example.org/shop";
  // Runs after the wiring and before the first frame, so a test can override any field set above.
  if (configure) configure(*select);
  Frame();
}

// No range check: the merch item, index -1 to the select, is not in this list and is reached
// through merch.
MenuLevelItem* MenuFixture::Item(int i) const { return items[i]->GetComponent<MenuLevelItem>(); }

float MenuFixture::TargetX() const { return orbit->targetPosition.x; }

void MenuFixture::Run(float seconds) {
  // Sixty frames to the second, rounded so that float error costs no frame: 1.2 gives 72. Even a
  // tiny duration runs one.
  const int frames = std::max(1, static_cast<int>(std::lround(seconds * 60)));
  for (int i = 0; i < frames; ++i) Frame();
}

// The press gets a frame of its own, then the pointer moves in equal steps and ends exactly on the
// last point: from 270 to 70 in 4 frames it passes 220, 170, 120 and 70. With frames at 0 there
// would be no move between press and release.
void MenuFixture::Swipe(float x0, float y0, float x1, float y1, int frames) {
  pointer->Press({x0, y0});
  Frame();
  for (int k = 1; k <= frames; ++k) {
    pointer->Move({x0 + (x1 - x0) * k / frames, y0 + (y1 - y0) * k / frames});
    Frame();
  }
  pointer->Release({x1, y1});
  Frame();
}

// Press and release get separate frames at the same point, so no drag can begin.
void MenuFixture::Tap(float x, float y) {
  pointer->Press({x, y});
  Frame();
  pointer->Release({x, y});
  Frame();
}
