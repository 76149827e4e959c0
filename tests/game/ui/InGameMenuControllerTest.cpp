// The in-level menu: the HUD's fades with the level's events, the keys, the
// pause menu by key, button and a tap beside it, restart and exit with their
// delays, and the hint button, including the restart offered where the level
// can no longer be won (by itself once the colours settle, or on the bulb).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/level/LevelProgressController.h"
#include "game/level/LevelStartController.h"
#include "game/quote/Quote.h"
#include "game/solutions/GameplayHintsController.h"
#include "game/solutions/SolutionFixtures.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/InGameMenuController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;
using namespace solutions_test;

namespace {

struct EventLog {
  std::vector<std::string> names;
  void Restart() { names.push_back("restart"); }
  void Exit() { names.push_back("exit"); }
  void Hint(const LevelObject* o) { names.push_back("hint " + (o ? o->nameText() : std::string("(none)"))); }
};

class InGameMenuTest : public ::testing::Test {
 protected:
  InGameMenuTest() {
    namespace fs = std::filesystem;
    root = ::testing::TempDir() + "quindle_ingamemenu_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root + "/scenes");
    std::ofstream(root + "/scenes/Level5.json") << R"({"objects": [{"name": "Reloaded"}]})";
    std::ofstream(root + "/scenes/Menu.json") << R"({"objects": [{"name": "MenuRoom"}]})";
    rt.SetAssetsRoot(root);
    GameStatics::ResetAll();
    EngineServices::Install(rt);
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Level5"));
    Screen::SetResolution(540, 960);

    GameObject* cam = GameObject::Create("Main Camera");
    cam->AddComponent<Camera>();
    orbit = cam->AddComponent<CameraMouseOrbit>();
    orbit->autoMovement = false;
    GameObject* level = GameObject::Create("Level");
    level->AddComponent<LevelProgressController>();
    // A level start that stays quiet: the tests raise its event themselves.
    level->AddComponent<LevelStartController>()->set_enabled(false);

    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>();
    hud = Group("HUD", canvas);
    pause = Group("PauseMenu", canvas);
    offer = Group("RestartOffer", canvas);
    subscriptions_.push_back(GameEvents::OnLevelRestartTriggered.Listen(&events, &EventLog::Restart));
    subscriptions_.push_back(GameEvents::OnLevelExitManuallyTriggered.Listen(&events, &EventLog::Exit));
    subscriptions_.push_back(GameEvents::OnHintProvided.Listen(&events, &EventLog::Hint));
  }
  ~InGameMenuTest() override { std::filesystem::remove_all(root); }

  CanvasGroup* Group(const char* name, GameObject* parent) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    go->AddComponent<RectTransform>()->Stretch();
    return go->AddComponent<CanvasGroup>();
  }
  // The controller, started; `autoHud` is _FadeInHudAutomatically.
  InGameMenuController* Menu(bool autoHud = true) {
    auto* m = GameObject::Create("InGameMenu")->AddComponent<InGameMenuController>();
    m->_Hud = Handle<CanvasGroup>(hud);
    m->_PauseMenu = Handle<CanvasGroup>(pause);
    m->_RestartOffer = Handle<CanvasGroup>(offer);
    m->_MenuScene.m_SceneName = "Menu";
    m->_FadeInHudAutomatically = autoHud;
    Frame();
    return m;
  }
  // A menu with the HUD shown and faded in.
  InGameMenuController* PlayingMenu() {
    InGameMenuController* m = Menu();
    GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished);
    Run(0.6f);
    return m;
  }

  void Frame() { rt.Step(1 / 60.f); }
  void Run(float seconds) { rt.RunFor(seconds); }
  void Key(KeyCode k) {
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyDown, k));
    Frame();
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyUp, k));
    Frame();
  }
  // Press at `from`, release at `to`, a frame apart.
  void Tap(Vector2 from, Vector2 to) {
    InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseDown, 0, from));
    Frame();
    InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseUp, 0, to));
    Frame();
  }
  static bool Shown(CanvasGroup* g) { return g->gameObject()->activeSelf(); }
  std::string Active() { return rt.scenes().activeSceneName(); }

  std::string root;
  Runtime rt;
  LogCapture log;
  EventLog events;
  std::vector<engine::Subscription> subscriptions_;  // end before `events` goes
  CameraMouseOrbit* orbit = nullptr;
  CanvasGroup* hud = nullptr;
  CanvasGroup* pause = nullptr;
  CanvasGroup* offer = nullptr;
};

}  // namespace

TEST_F(InGameMenuTest, HudFadesInAtTheStartDelayAndOutOnCompletionOrALeave) {
  InGameMenuController* m = Menu();
  EXPECT_FALSE(Shown(hud));
  EXPECT_FALSE(Shown(pause));
  EXPECT_FALSE(Shown(offer));
  EXPECT_FALSE(m->_InteractableHud);
  EXPECT_FALSE(Application::Current()->GetBackButtonQuits());

  GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished);
  EXPECT_TRUE(m->_InteractableHud);
  EXPECT_TRUE(Shown(hud));
  EXPECT_FLOAT_EQ(hud->alpha(), 0);
  Run(0.25f);
  EXPECT_GT(hud->alpha(), 0.2f);
  EXPECT_LT(hud->alpha(), 1);
  Run(0.3f);
  EXPECT_FLOAT_EQ(hud->alpha(), 1);

  // Completion while paused (a blend the menu does not stop): the pause menu
  // goes with the HUD, and the camera stays with the completion's drift.
  Key(KeyCode::Escape);
  ASSERT_TRUE(Shown(pause));
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  EXPECT_FALSE(m->_InteractableHud);
  Run(0.4f);
  EXPECT_TRUE(Shown(hud));
  EXPECT_FALSE(Shown(pause));
  EXPECT_FALSE(orbit->interactable);
  Run(0.15f);
  EXPECT_FALSE(Shown(hud));

  // Opening another scene hides it the same way.
  m->ShowHUD();
  Run(0.6f);
  GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
  Run(0.55f);
  EXPECT_FALSE(Shown(hud));
  EXPECT_FALSE(m->_InteractableHud);
}

TEST_F(InGameMenuTest, ASceneWithoutALevelStartShowsTheHudFromTheFirstFrame) {
  // The outro: nothing raises the end of a start delay there.
  GameObject::DestroyImmediate(rt.scenes().FindObjectOfType<LevelStartController>());
  InGameMenuController* m = Menu();
  EXPECT_TRUE(m->_InteractableHud);
  EXPECT_TRUE(Shown(hud));
}

TEST_F(InGameMenuTest, ShowingTheHudDuringItsHideFadeKeepsItShown) {
  InGameMenuController* m = PlayingMenu();
  m->HideHUD();
  Run(0.25f);
  m->ShowHUD();
  Run(1);
  EXPECT_TRUE(Shown(hud));
  EXPECT_FLOAT_EQ(hud->alpha(), 1);
}

TEST_F(InGameMenuTest, WithoutAutomaticFadeTheHudWaitsForShowHud) {
  InGameMenuController* m = Menu(false);
  GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished);
  Run(1);
  EXPECT_FALSE(Shown(hud));
  EXPECT_FALSE(m->_InteractableHud);
  m->ShowHUD();
  EXPECT_TRUE(Shown(hud));
  EXPECT_TRUE(m->_InteractableHud);
}

TEST_F(InGameMenuTest, KeysDoNothingWhileTheHudIsHidden) {
  Menu();
  for (KeyCode k : {KeyCode::Escape, KeyCode::R}) {
    Key(k);
    Run(2);
    EXPECT_FALSE(Shown(pause)) << KeyCodeName(k);
    EXPECT_TRUE(orbit->interactable) << KeyCodeName(k);
    EXPECT_EQ(Active(), "Level5") << KeyCodeName(k);
    EXPECT_TRUE(events.names.empty()) << KeyCodeName(k);
  }
}

TEST_F(InGameMenuTest, EscapeOpensThePauseMenuHoldingTheCameraAndClosesItGivingItBack) {
  PlayingMenu();
  Key(KeyCode::Escape);
  EXPECT_TRUE(Shown(pause));
  EXPECT_FALSE(orbit->interactable);
  Run(0.35f);
  EXPECT_FLOAT_EQ(pause->alpha(), 1);
  Key(KeyCode::Escape);
  EXPECT_TRUE(orbit->interactable);
  Run(0.35f);
  EXPECT_FALSE(Shown(pause));
}

struct TapCase {
  const char* name;
  Vector2 from, to;
  bool closes;
};

class InGameMenuTapTest : public InGameMenuTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(InGameMenuTapTest, ATapBesideThePauseMenuClosesIt) {
  const TapCase& c = GetParam();
  InGameMenuController* m = PlayingMenu();
  m->TogglePauseMenu();
  Run(0.35f);
  Tap(c.from, c.to);
  Run(0.35f);
  EXPECT_EQ(!Shown(pause), c.closes);
}

// The screen is 540 wide: the menu's side starts at x = 405; the drag
// threshold is 10 pixels.
INSTANTIATE_TEST_SUITE_P(Taps, InGameMenuTapTest,
                         ::testing::Values(TapCase{"LeftStill", {100, 500}, {100, 500}, true},
                                           TapCase{"JustLeftOfTheMenu", {404, 500}, {404, 500}, true},
                                           TapCase{"OnTheMenuSide", {405, 500}, {405, 500}, false},
                                           TapCase{"SmallWobble", {100, 500}, {105, 507}, true},
                                           TapCase{"DragAtThreshold", {100, 500}, {110, 500}, false},
                                           TapCase{"LongDrag", {100, 500}, {300, 200}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InGameMenuTest, ClosingByTapGivesTheCameraBackOnlyWhenTheMenuTookIt) {
  // Opened by Escape: the camera was taken and comes back, else the player
  // could no longer turn it.
  PlayingMenu();
  Key(KeyCode::Escape);
  ASSERT_FALSE(orbit->interactable);
  Tap({100, 500}, {100, 500});
  EXPECT_FALSE(Shown(pause) && pause->alpha() > 0.99f);
  EXPECT_TRUE(orbit->interactable);

  // Opened by the button, while something else holds the camera: the tap
  // leaves the flag alone.
  Run(0.5f);
  auto* m = rt.scenes().FindObjectOfType<InGameMenuController>();
  m->TogglePauseMenu();
  orbit->interactable = false;
  Tap({100, 500}, {100, 500});
  Run(0.35f);
  EXPECT_FALSE(Shown(pause));
  EXPECT_FALSE(orbit->interactable);
}

TEST_F(InGameMenuTest, TheTapThatOpensThePauseMenuDoesNotCloseIt) {
  // The pause button (top left, beside the menu's side) opens the menu on
  // the release; the same release must not count as a tap beside it.
  InGameMenuController* m = PlayingMenu();
  InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseDown, 0, {55, 905}));
  Frame();
  InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseUp, 0, {55, 905}));
  m->TogglePauseMenu();  // as the button's click does, earlier in the frame
  Frame();
  Run(0.35f);
  EXPECT_TRUE(Shown(pause));
  EXPECT_FLOAT_EQ(pause->alpha(), 1);
}

TEST_F(InGameMenuTest, ShowingThePauseMenuDuringItsHideFadeKeepsItOpen) {
  InGameMenuController* m = PlayingMenu();
  m->ShowPauseMenu();
  Run(0.35f);
  m->HidePauseMenu();
  Run(0.15f);
  m->ShowPauseMenu();
  Run(0.5f);
  EXPECT_TRUE(Shown(pause));
  EXPECT_FLOAT_EQ(pause->alpha(), 1);
}

struct LeaveCase {
  const char* name;
  void (InGameMenuController::*op)();
  const char* event;
  const char* scene;  // opened after the delay
  float delay;
};

class InGameMenuLeaveTest : public InGameMenuTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(InGameMenuLeaveTest, LeavesBehindTheFadeAfterItsDelay) {
  const LeaveCase& c = GetParam();
  InGameMenuController* m = PlayingMenu();
  m->ShowPauseMenu();
  Run(0.35f);
  (m->*c.op)();
  EXPECT_FALSE(pause->interactable);
  ASSERT_EQ(events.names, std::vector<std::string>{c.event});
  EXPECT_EQ(log.Count("Can't find ScreenColorTransition."), 1u);
  Run(c.delay - 0.05f);
  EXPECT_FALSE(rt.scenes().FindObject("Reloaded") || rt.scenes().FindObject("MenuRoom"));
  EXPECT_FALSE(Shown(pause));  // faded out on the way
  Run(0.1f);
  EXPECT_EQ(Active(), c.scene);
  EXPECT_NE(rt.scenes().FindObject(std::string(c.scene) == "Menu" ? "MenuRoom" : "Reloaded"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Leaves, InGameMenuLeaveTest,
                         ::testing::Values(LeaveCase{"Restart", &InGameMenuController::Restart, "restart", "Level5",
                                                     1.5f},
                                           LeaveCase{"Exit", &InGameMenuController::ExitLevel, "exit", "Menu", 1.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a restart skips the quote next time: only when the level's quote
// has been read. A level without a quote leaves the flag alone (set there,
// it would skip the quote of the next level that has one).
struct QuoteRestartCase {
  const char* name;
  bool hasQuote;
  bool quoteShowing;
  bool skipsNext;
};

class InGameMenuQuoteRestartTest : public InGameMenuTest, public ::testing::WithParamInterface<QuoteRestartCase> {};

TEST_P(InGameMenuQuoteRestartTest, RestartSkipsOnlyAQuoteAlreadyRead) {
  const QuoteRestartCase& c = GetParam();
  if (c.hasQuote) {
    GameObject* q = GameObject::Create("Quote");
    q->AddComponent<Quote>();
    if (!c.quoteShowing) q->SetActive(false);  // a dismissed quote puts itself away
  }
  InGameMenuController* m = PlayingMenu();
  ASSERT_FALSE(Quote::_SkipNextStart);
  m->Restart();
  EXPECT_EQ(Quote::_SkipNextStart, c.skipsNext);
}

INSTANTIATE_TEST_SUITE_P(Quotes, InGameMenuQuoteRestartTest,
                         ::testing::Values(QuoteRestartCase{"NoQuote", false, false, false},
                                           QuoteRestartCase{"QuoteShowing", true, true, false},
                                           QuoteRestartCase{"QuoteDismissed", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InGameMenuTest, AHintDuringTheQuoteTurnsTheCameraToItsViewUntilItIsDismissed) {
  GameObject* q = GameObject::Create("Quote");
  q->AddComponent<Quote>();
  InGameMenuController* m = PlayingMenu();
  q->transform()->SetEulerAngles(Vector3(20, 130, 0));  // where the quote reads
  m->ShowHint();
  EXPECT_TRUE(events.names.empty());
  EXPECT_FALSE(log.Contains("Could not find the GameplayHintsController object in the scene."));
  EXPECT_FALSE(orbit->interactable);
  EXPECT_NEAR(orbit->InputX(), 130, 1e-3f);
  EXPECT_NEAR(orbit->InputY(), 20, 1e-3f);
  GameEvents::Invoke(GameEvents::OnQuoteReadAndDismissed);
  EXPECT_TRUE(orbit->interactable);
}

TEST_F(InGameMenuTest, ClicksPlayOnTheLevelsSourceOrElseTheMenusOwn) {
  auto click = AudioClip::CreateSilent("Click", 0.1);
  SilentAudioDevice* device = AudioSystem::Current()->Silent();
  ASSERT_NE(device, nullptr);
  // The scene's level object has no audio source: the menu's own plays.
  GameObject* own = GameObject::Create("InGameMenu");
  own->AddComponent<AudioSource>();
  auto* m = own->AddComponent<InGameMenuController>();
  Frame();
  m->PlaySound(click);
  m->PlaySound(nullptr);  // a button without a clip plays nothing
  EXPECT_EQ(device->PlaysOf("Click").size(), 1u);
  // With one on the level object, that one is used.
  device->ClearRecord();
  rt.scenes().FindObjectOfType<LevelProgressController>()->gameObject()->AddComponent<AudioSource>()->SetVolume(0.5f);
  auto* second = GameObject::Create("InGameMenu2")->AddComponent<InGameMenuController>();
  second->gameObject()->AddComponent<AudioSource>();
  Frame();
  second->PlaySound(click);
  ASSERT_EQ(device->PlaysOf("Click").size(), 1u);
  EXPECT_FLOAT_EQ(device->PlaysOf("Click")[0]->volume, 0.5f);
}

TEST_F(InGameMenuTest, RKeyRestartsWhileTheHudIsShown) {
  PlayingMenu();
  Key(KeyCode::R);
  EXPECT_EQ(events.names, std::vector<std::string>{"restart"});
  Run(1.6f);
  EXPECT_NE(rt.scenes().FindObject("Reloaded"), nullptr);
}

// The hint button with a solution of one run A, B, C over three targets.
class InGameMenuHintTest : public InGameMenuTest {
 protected:
  void SetUp() override {
    shader = std::make_shared<Shader>(
        "Quindle/Flat", std::vector<Shader::Property>{{"_Color", Shader::PropertyType::Color, Vector4(1)}});
    for (const char* n : {"A", "B", "C"}) targets.push_back(Target(n));
  }
  RemovalTarget* Target(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    // A target needs a mesh to prepare; without one it is inactive.
    go->AddComponent<MeshFilter>()->SetSharedMesh(MeshPrimitives::Cube());
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(shader));
    return go->AddComponent<RemovalTarget>();
  }
  GameplayHintsController* Hints(const std::shared_ptr<LevelSolution>& solution = nullptr) {
    auto* c = GameObject::Create("Hints")->AddComponent<GameplayHintsController>();
    c->solution = solution ? solution : Solution({MakeRun({"A", "B", "C"})});
    Frame();
    for (int i = 0; i < 2000 && !c->graph(); ++i) {
      if (c->HasPendingGraphInternal()) c->AcceptGraphInternal();
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(c->graph(), nullptr);
    return c;
  }
  // A removal as the scene sees it: the target's object goes, and the event.
  void Remove(RemovalTarget* t) {
    t->gameObject()->SetActive(false);
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, t,
                       const_cast<ReceiverSet&>(t->currentReceiverRenderers()));
  }
  std::shared_ptr<Shader> shader;
  std::vector<RemovalTarget*> targets;
};

TEST_F(InGameMenuHintTest, HintsTheNextRecordedMoveAndFollowsThePlayer) {
  InGameMenuController* m = PlayingMenu();
  Hints();
  m->ShowHint();
  m->ShowHint();
  Remove(targets[0]);
  m->ShowHint();
  EXPECT_EQ(events.names, (std::vector<std::string>{"hint A", "hint A", "hint B"}));
  EXPECT_EQ(log.Count("Hint requested manually."), 3u);
  EXPECT_FALSE(Shown(offer));
}

TEST_F(InGameMenuHintTest, StrandedOrUnrecordedStatesOfferTheRestartInstead) {
  InGameMenuController* m = PlayingMenu();
  Hints();
  // B first: no recorded run goes on from {A, C}.
  Remove(targets[1]);
  m->ShowPauseMenu();
  m->ShowHint();
  EXPECT_TRUE(events.names.empty());
  EXPECT_TRUE(Shown(offer));
  EXPECT_TRUE(log.Contains("The level cannot be finished from here: offering a restart."));
  Run(0.35f);
  EXPECT_FALSE(Shown(pause));  // the offer replaces the pause menu
  m->Restart();
  EXPECT_EQ(events.names, std::vector<std::string>{"restart"});
  Run(1.6f);
  EXPECT_NE(rt.scenes().FindObject("Reloaded"), nullptr);
}

TEST_F(InGameMenuHintTest, ARecordedStateWhoseNextMoveCanNoLongerBlendOffersTheRestart) {
  // C can only go onto its wall, and the wall is no longer C's colour (a
  // wrong move recoloured it): the state {C} is recorded, but stranded.
  GameObject* wall = GameObject::Create("Wall");
  auto* wallRenderer = wall->AddComponent<MeshRenderer>();
  wallRenderer->SetSharedMaterial(std::make_shared<Material>(shader));
  wallRenderer->sharedMaterial()->SetColor("_Color", Color(0.9f, 0.4f, 0.3f, 1));
  targets[2]->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial()->SetColor("_Color",
                                                                                     Color(0.2f, 0.6f, 0.6f, 1));
  ReceiverGroup group;
  group.receivers.emplace_back(wallRenderer);
  targets[2]->receiverGroups.push_back(group);
  InGameMenuController* m = PlayingMenu();
  Hints();
  Remove(targets[0]);
  Remove(targets[1]);
  m->ShowHint();
  EXPECT_TRUE(events.names.empty());
  EXPECT_TRUE(Shown(offer));
  // Painted back, the move is possible again and the hint names it.
  wallRenderer->material()->SetColor("_Color", Color(0.2f, 0.6f, 0.6f, 1));
  m->ShowHint();
  EXPECT_EQ(events.names, std::vector<std::string>{"hint C"});
}

TEST_F(InGameMenuHintTest, AStateTheFollowedPointerMissedIsFoundAgain) {
  // A removed while the graph was being built: the pointer still stands at
  // the start, but the scene is at {B, C}, a recorded state.
  Remove(targets[0]);
  InGameMenuController* m = PlayingMenu();
  Hints();
  m->ShowHint();
  EXPECT_EQ(events.names, std::vector<std::string>{"hint B"});
  EXPECT_FALSE(Shown(offer));
}

TEST_F(InGameMenuHintTest, WithoutHintsControllerOrRecordingNoOfferAndNoHint) {
  InGameMenuController* m = PlayingMenu();
  m->ShowHint();
  EXPECT_TRUE(log.Contains("Could not find the GameplayHintsController object in the scene."));
  // A level without a recording: restarting would not help, so no offer.
  GameObject::Create("Hints")->AddComponent<GameplayHintsController>();
  Frame();
  m->ShowHint();
  EXPECT_TRUE(log.Contains("Can't find a similar solution."));
  EXPECT_FALSE(Shown(offer));
  EXPECT_TRUE(events.names.empty());
}

// The offer by itself: the solution's winning runs pass through every state
// from which the level can be won, so a state off them is lost. It comes once
// the removal's colours have settled, once per level, and the bulb gives it
// again.
class InGameMenuDeadEndTest : public InGameMenuHintTest {
 protected:
  void SetUp() override {
    InGameMenuHintTest::SetUp();
    for (const char* n : {"Wall", "OtherWall"}) {
      auto* r = GameObject::Create(n)->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(std::make_shared<Material>(shader));
      // Coral, not white: A's removal (no used material here) turns them white.
      r->sharedMaterial()->SetColor("_Color", Color(0.9f, 0.4f, 0.3f, 1));
      walls.push_back(r);
    }
    GameEvents::SetNote([this](const std::string& what) { notes.push_back(what); });
  }
  void TearDown() override { GameEvents::SetNote(nullptr); }
  // A runs onto Wall, then B, then C; or B first, then A onto Wall, then C.
  GameplayHintsController* CoveringHints() {
    LevelRun first, second;
    first.leadsToWin = second.leadsToWin = true;
    first.moves = {Move("A", {"Wall"}), Move("B"), Move("C")};
    second.moves = {Move("B"), Move("A", {"Wall"}), Move("C")};
    return Hints(Solution({first, second}));
  }
  void RemoveOnto(RemovalTarget* t, MeshRenderer* wall) {
    ReceiverSet receivers;
    if (wall) receivers.Add(ReceiverSet::Ref(wall));
    t->gameObject()->SetActive(false);
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, t, receivers);
  }
  std::vector<MeshRenderer*> walls;
  std::vector<std::string> notes;
};

TEST_F(InGameMenuDeadEndTest, AStateOffTheWinningRunsOffersTheRestartOnceColoursSettle) {
  InGameMenuController* m = PlayingMenu();
  CoveringHints();
  RemoveOnto(targets[2], nullptr);  // C first: no win goes through {A, B}
  Run(1.0f);
  EXPECT_FALSE(Shown(offer));  // the colours are still changing
  Run(1.5f);
  EXPECT_TRUE(Shown(offer));
  EXPECT_EQ(notes, std::vector<std::string>{"restart offered"});
  // Kept playing: not offered again by itself, but the bulb offers it.
  m->HideRestartOffer();
  Run(0.5f);
  RemoveOnto(targets[1], nullptr);
  Run(3);
  EXPECT_FALSE(Shown(offer));
  m->ShowHint();
  EXPECT_TRUE(Shown(offer));
  EXPECT_TRUE(events.names.empty());
  EXPECT_EQ(notes.size(), 2u);
}

// The same targets gone can be a winnable state or a lost one, told apart
// by the colours the removals left; orders that meet in one state are one.
TEST_F(InGameMenuDeadEndTest, StatesAreKnownByTheColoursLeftNotByTheOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> moves;  // target, wall (-1 none)
    bool offered;
  };
  for (const Case& c : std::vector<Case>{{"A onto its wall", {{0, 0}}, false},
                                         {"A onto the other wall", {{0, 1}}, true},
                                         {"B, then A onto its wall", {{1, -1}, {0, 0}}, false},
                                         {"A onto its wall, then B", {{0, 0}, {1, -1}}, false},
                                         {"B, then A onto the other wall", {{1, -1}, {0, 1}}, true}}) {
    SCOPED_TRACE(c.name);
    InGameMenuController* m = PlayingMenu();
    auto* hints = CoveringHints();
    for (auto [t, w] : c.moves)
      RemoveOnto(targets[static_cast<size_t>(t)], w < 0 ? nullptr : walls[static_cast<size_t>(w)]);
    Run(2.5f);
    ASSERT_TRUE(hints->CanStillBeWon().has_value());
    EXPECT_EQ(*hints->CanStillBeWon(), !c.offered);
    EXPECT_EQ(Shown(offer), c.offered);
    // Clear the scene for the next case.
    for (RemovalTarget* t : targets) t->gameObject()->SetActive(true);
    GameObject::Destroy(m->gameObject());
    GameObject::Destroy(hints->gameObject());
    offer->gameObject()->SetActive(false);
    Frame();
  }
}

// A solution with losing runs only tells nothing exactly: the bulb still
// asks whether a recorded run goes on, and nothing is offered by itself.
TEST_F(InGameMenuDeadEndTest, WithoutWinningRunsNothingIsOfferedByItself) {
  PlayingMenu();
  auto* c = Hints(Solution({MakeRun({"A", "B"}, false)}));
  RemoveOnto(targets[0], nullptr);
  Run(3);
  EXPECT_FALSE(c->CanStillBeWon().has_value());
  EXPECT_FALSE(Shown(offer));
}
