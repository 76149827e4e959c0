// Credits timing, the self-dismissing overlay, links, the version label, the
// alpha-masked button, the pointer-system check, floating and flickering.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Light.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/level/LevelProgressController.h"
#include "game/quote/Quote.h"
#include "game/ui/AlphaButtonClickMask.h"
#include "game/ui/BlocksLeftLabel.h"
#include "game/ui/LevelCelebration.h"
#include "game/ui/ApplicationVersionUI.h"
#include "game/ui/CanvasFadeOut.h"
#include "game/ui/CreditsTweener.h"
#include "game/ui/EventSystemChecker.h"
#include "game/ui/FloatingMotion.h"
#include "game/ui/HyperlinkButton.h"
#include "game/ui/LightFlicker.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// Tests small interface components one by one on a shared canvas, with a fresh runtime for each
// test. Ui makes a placed object under the canvas or a given parent, Frame steps a sixtieth of a
// second and RunTo steps up to an absolute game time. Most checks compare an alpha, a text or an
// active flag before and after a known moment. The scene begins without an EventSystem, so presses
// are pushed into the input system directly.
class SmallUiTest : public ::testing::Test {
 protected:
  SmallUiTest() {
    GameStatics::ResetAll();
    EngineServices::Install(rt);
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Credits"));
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>();
  }
  GameObject* Ui(const char* name, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent((parent ? parent : canvas)->transform(), false);
    go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {100, 100});
    return go;
  }
  void Frame() { rt.Step(1 / 60.f); }
  // Steps until `t` seconds of game time.
  void RunTo(float t) {
    while (Time::time() < t - 1e-4f) Frame();
  }
  LogCapture log;
  Runtime rt;
  GameObject* canvas = nullptr;
};

// When each screen's graphic starts to show and when the credits leave.
TEST_F(SmallUiTest, CreditsShowEachScreenInItsSlotThenLeave) {
  // With one screen and no delay the credits leave at 7 s. With two screens and a delay of 2 s the
  // second begins to show at 2 + 7 = 9 s, and the credits leave at 2 * 7 + 2 * 2 = 18 s.
  struct Case {
    int screens;
    float delay;
    float secondFadeIn;  // -1: one screen
    float exit;
  } cases[] = {{1, 0, -1, 7}, {2, 2, 9, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screens);
    auto* credits = GameObject::Create("Credits")->AddComponent<CreditsTweener>();
    credits->delay = c.delay;
    std::vector<Image*> images;
    for (int i = 0; i < c.screens; ++i) {
      GameObject* screen = Ui("Screen");
      images.push_back(Ui("Line", screen)->AddComponent<Image>());
      // The screens are added before the first frame, so the tweener starts with its full list.
      credits->screens.push_back(screen->transform());
    }
    EXPECT_NEAR(credits->TotalSeconds(), c.exit, 1e-4f);
    // Game time runs on from one case to the next, so each case measures from its own start.
    const float start = Time::time();
    Frame();
    EXPECT_EQ(images[0]->alpha(), 0);
    if (c.screens > 1) {
      // Asks for the whole hierarchy, since it is the screen above the line that may be switched
      // off.
      EXPECT_FALSE(images[1]->gameObject()->activeInHierarchy()) << "later screens wait hidden";
      // A tenth of a second into a fade of one second the alpha is near 0.1, which the bounds
      // below frame loosely.
      RunTo(start + c.secondFadeIn + 0.1f);
      EXPECT_TRUE(images[1]->gameObject()->activeInHierarchy());
      EXPECT_GT(images[1]->alpha(), 0);
      EXPECT_LT(images[1]->alpha(), 0.3f);
    } else {
      RunTo(start + 1.05f);
      EXPECT_NEAR(images[0]->alpha(), 1, 1e-3f) << "in over a second";
      RunTo(start + 6.5f);
      EXPECT_GT(images[0]->alpha(), 0.1f);
      EXPECT_LT(images[0]->alpha(), 0.9f) << "out over the seventh second";
      RunTo(start + 7.1f);
      // Here the line's own flag is checked: the object with the image is itself switched off at
      // the end.
      EXPECT_FALSE(images[0]->gameObject()->activeSelf());
    }
    // Removed at once, so that the finished credits do not run on into the next case.
    GameObject::DestroyImmediate(credits->gameObject());
  }
}

TEST_F(SmallUiTest, AnOverlayDismissesOnAnyPressOnceItsWaitIsOver) {
  GameObject* overlay = Ui("Overlay");
  auto* group = overlay->AddComponent<CanvasGroup>();
  GameObject* buttonObject = Ui("Dismiss", overlay);
  auto* buttonImage = buttonObject->AddComponent<Image>();
  buttonImage->SetColor(Color(0.2f, 0.3f, 0.4f, 1));
  auto* button = buttonObject->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  auto* fade = overlay->AddComponent<CanvasFadeOut>();
  fade->dismissButton = button;
  // The press reaches the overlay through its button: the overlay raises the button's click, and
  // this listener starts the fade. The other listener just counts.
  button->onClick.AddListener([fade] { fade->TweenOutCanvasGroup(); });
  // Down and up get a frame each, as a real press would. There is no EventSystem here to route the
  // pointer to the button, so the click has to come from the overlay watching for presses.
  auto press = [&] {
    InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseDown, 0, {5, 5}));
    Frame();
    InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseUp, 0, {5, 5}));
    Frame();
  };
  Frame();
  EXPECT_EQ(buttonImage->alpha(), 0) << "the button waits transparent";
  RunTo(1.5f);
  press();
  EXPECT_EQ(clicks, 0) << "before 2 s";
  RunTo(2.5f);
  press();
  // A count of 1 and not 2 also shows that the early press was dropped and not kept until the wait
  // was over.
  EXPECT_EQ(clicks, 1) << "after 2 s, even before the button shows";
  EXPECT_EQ(buttonImage->alpha(), 0);
  // The press falls just after 2.5 s, so the fade of one second is over shortly after 3.5 s.
  RunTo(3.6f);
  EXPECT_FALSE(overlay->activeSelf()) << "faded out over a second, then hidden";
  EXPECT_EQ(group->alpha(), 0);
}

TEST_F(SmallUiTest, TheButtonFadesInAtItsTimeAndLinksOnlyActWhenTheirTextShows) {
  GameObject* b = Ui("Dismiss");
  auto* image = b->AddComponent<Image>();
  GameObject* owner = Ui("Overlay");
  auto* fade = owner->AddComponent<CanvasFadeOut>();
  fade->dismissButton = b->AddComponent<Button>();
  Frame();
  // Halfway through the fade from 6 to 7 s. The runtime is new, so game time counts from zero
  // here.
  RunTo(6.5f);
  EXPECT_GT(image->alpha(), 0.1f) << "from 6 to 7 s";
  EXPECT_LT(image->alpha(), 0.9f) << "from 6 to 7 s";
  RunTo(7.1f);
  EXPECT_NEAR(image->alpha(), 1, 1e-3f);

  GameObject* textObject = Ui("Credits");
  auto* text = textObject->AddComponent<Text>();
  // The link is a child of the text, and with the flag set below it looks at that parent's alpha
  // before it acts.
  auto* link = Ui("Link", textObject)->AddComponent<HyperlinkButton>();
  link->url = "https://quindle.example.org/about";
  link->activeOnlyIfParentVisible = true;
  text->SetAlpha(0);
  link->OnClick();
  // The refused click still leaves a line in the log, but no URL is recorded.
  EXPECT_TRUE(log.Contains("HyperlinkButton"));
  EXPECT_TRUE(Application::Current()->RecordedUrls().empty());
  text->SetAlpha(1);
  link->OnClick();
  EXPECT_TRUE(log.Contains("Opening URL https://quindle.example.org/about"));
  // Recorded URLs stand for what was opened. The count stays at 1 through the clicks that follow,
  // so each of those was refused.
  ASSERT_EQ(Application::Current()->RecordedUrls().size(), 1u);
  link->url = "javascript:alert(1)";
  link->OnClick();
  EXPECT_EQ(Application::Current()->RecordedUrls().size(), 1u) << "only http and https are opened";
  auto* bare = Ui("Bare")->AddComponent<HyperlinkButton>();
  EXPECT_TRUE(bare->url.empty()) << "no made-up address to fall back on";
  bare->OnClick();
  EXPECT_EQ(Application::Current()->RecordedUrls().size(), 1u);
}

TEST_F(SmallUiTest, VersionLabelAndPointerSystemCheck) {
  auto* label = Ui("Version")->AddComponent<Text>();
  label->gameObject()->AddComponent<ApplicationVersionUI>();
  // An object without a Text must get through the frame as well.
  Ui("NoText")->AddComponent<ApplicationVersionUI>();
  // No pointer system exists beforehand, so the one counted at the end was made by a checker.
  EXPECT_EQ(rt.scenes().FindObjectOfType<EventSystem>(), nullptr);
  GameObject::Create("Checker")->AddComponent<EventSystemChecker>();
  // Two checkers start in the same frame; the second has to notice what the first made, or there
  // would be two.
  GameObject::Create("Checker2")->AddComponent<EventSystemChecker>();
  Frame();
  EXPECT_EQ(label->text, "v" + std::string(Application::Version()));
  EXPECT_EQ(rt.scenes().FindObjectsOfType<EventSystem>().size(), 1u);
}

TEST_F(SmallUiTest, AMaskedButtonTakesOnlyItsOpaquePixels) {
  // Left column opaque, right column alpha 0.1 (25 of 255 is under it).
  auto texture = std::make_shared<Texture>(2, 1);
  texture->SetPixel(0, 0, Color32(255, 255, 255, 255));
  texture->SetPixel(1, 0, Color32(255, 255, 255, 25));
  // Registered under its path, so the image finds the texture by name without a file on disk.
  AssetDatabase::Current().Add("textures/Mask.png", texture);
  GameObject* go = Ui("Masked");
  auto* image = go->AddComponent<Image>();
  image->sprite.texturePath = "textures/Mask.png";
  auto* mask = go->AddComponent<AlphaButtonClickMask>();
  Frame();
  // Points are fractions of the image's size: with two pixels across, 0.1 falls in the left one
  // and 0.9 in the right.
  EXPECT_TRUE(mask->IsRaycastLocationValid({0.1f, 0.5f}));
  EXPECT_FALSE(mask->IsRaycastLocationValid({0.9f, 0.5f}));
  // The mask has put itself in as the image's pointer filter, which is how its answer reaches the
  // pointer system.
  EXPECT_TRUE(image->pointerFilter && image->pointerFilter({0.1f, 0.5f}));

  auto* bare = Ui("Bare")->AddComponent<Image>();
  bare->gameObject()->AddComponent<AlphaButtonClickMask>();
  Frame();
  EXPECT_TRUE(log.ContainsSubstring("AlphaButtonClickMask on 'Bare' needs an Image whose sprite texture can be read"));
  EXPECT_FALSE(bare->pointerFilter) << "without a readable texture every point still hits";
}

TEST_F(SmallUiTest, FloatingOnlyBobsWithinItsAmplitudeAndTheFlickerRestsAtItsMinimum) {
  GameObject* go = GameObject::Create("Float");
  go->transform()->SetLocalPosition({1, 2, 3});
  auto* motion = go->AddComponent<FloatingMotion>();
  motion->verticalAmplitude = 0.5f;
  motion->startDelay = 0.5f;
  Frame();
  RunTo(0.4f);
  // At 0.4 s the start delay of 0.5 s still holds the object at rest.
  EXPECT_FALSE(motion->isMoving);
  // Start values beyond any real height, so the first frame replaces both.
  float top = -1e9f, bottom = 1e9f;
  for (int i = 0; i < 60 * 8; ++i) {
    Frame();
    const Vector3 p = go->transform()->localPosition();
    // Exact comparison: the bobbing must leave x and z untouched, not merely close.
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.z, 3);
    top = std::max(top, p.y);
    bottom = std::min(bottom, p.y);
  }
  EXPECT_TRUE(motion->isMoving);
  // The object starts at height 2 with an amplitude of 0.5, so it stays between 1.5 and 2.5.
  EXPECT_LE(top, 2.5f + 1e-4f);
  EXPECT_GE(bottom, 1.5f - 1e-4f);
  EXPECT_GT(top - bottom, 0.5f) << "it does move";

  GameObject* lamp = GameObject::Create("Lamp");
  auto* light = lamp->AddComponent<Light>();
  auto* flicker = lamp->AddComponent<LightFlicker>();
  flicker->minLightIntensity = 0.2f;
  flicker->maxLightIntensity = 0.9f;
  bool varied = false;
  for (int i = 0; i < 60; ++i) {
    Frame();
    EXPECT_GE(light->intensity, 0.2f - 1e-6f);
    EXPECT_LE(light->intensity, 0.9f + 1e-6f);
    // Staying at the minimum would satisfy both bounds above, so the loop also notes whether the
    // light ever rose.
    varied |= light->intensity > 0.2f;
  }
  EXPECT_TRUE(varied);
  flicker->set_enabled(false);
  // Half a second is more than two full cycles, so the light has settled whatever point it was at
  // when disabled.
  for (int i = 0; i < 30; ++i) Frame();  // a cycle is at most 0.2 s
  EXPECT_EQ(light->intensity, 0.2f);
}

}  // namespace

// The HUD's count of blocks left follows the level's count frame by frame,
// and is silent before the count, once the level is done and while a quote
// shows.
TEST_F(SmallUiTest, TheBlocksLeftCountFollowsTheLevelAndKeepsQuietDuringAQuote) {
  // TextFor needs no scene, so a bare label checks the wording alone: nothing for zero or less,
  // and the singular for 1.
  BlocksLeftLabel words;
  for (const auto& [left, text] : std::vector<std::pair<int, std::string>>{
           {0, ""}, {-1, ""}, {1, "1 block left"}, {2, "2 blocks left"}, {12, "12 blocks left"}})
    EXPECT_EQ(words.TextFor(left), text) << left;

  auto* progress = GameObject::Create("Level")->AddComponent<LevelProgressController>();
  GameObject* labelObject = Ui("BlocksLeft");
  auto* text = labelObject->AddComponent<Text>();
  labelObject->AddComponent<BlocksLeftLabel>();
  Frame();
  EXPECT_EQ(text->text, "") << "not counted yet";
  progress->SetNumTargetsLeft(3);
  Frame();
  EXPECT_EQ(text->text, "3 blocks left");
  progress->SetNumTargetsLeft(1);
  Frame();
  EXPECT_EQ(text->text, "1 block left");

  // A quote in the scene: nothing while it shows, the count once it is gone.
  LogCapture log;  // the bare quote has no room to hide and says so
  GameObject* quoteObject = GameObject::Create("QuoteInstance");
  quoteObject->AddComponent<Quote>();
  // A second label, made while the quote is already in the scene, so it meets the quote from its
  // first frame.
  GameObject* quoteLevelLabel = Ui("BlocksLeftInAQuoteLevel");
  auto* quoteLevelText = quoteLevelLabel->AddComponent<Text>();
  quoteLevelLabel->AddComponent<BlocksLeftLabel>();
  Frame();
  EXPECT_EQ(quoteLevelText->text, "");
  quoteObject->SetActive(false);
  Frame();
  // The level still has the one block set earlier, so the count returns with no new change to it.
  EXPECT_EQ(quoteLevelText->text, "1 block left");
}

// A level's completion brings one calm moment: a light over the screen and a
// ring of dots in the room's colours that spreads and fades within its time,
// well inside the four seconds the completion lasts; once only.
TEST_F(SmallUiTest, TheCompletionCelebratesOnceWithinItsTime) {
  auto* celebration = Ui("Celebration")->AddComponent<LevelCelebration>();
  Frame();
  EXPECT_EQ(celebration->transform()->childCount(), 0);
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  // Sent twice on purpose: a second celebration would double the children counted below.
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  ASSERT_TRUE(celebration->celebrated());
  ASSERT_EQ(celebration->transform()->childCount(), 1 + celebration->dots) << "the light and the dots, once";
  // Three tenths of the way in, more than half as many images as there are dots must be visible.
  // Each comparison adds 1 or 0 to the count.
  RunTo(Time::time() + celebration->seconds * 0.3f);
  int shown = 0;
  for (Image* image : celebration->gameObject()->GetComponentsInChildren<Image>()) shown += image->alpha() > 0.1f;
  EXPECT_GT(shown, celebration->dots / 2) << "under way";
  // Counted from now, so this ends at 1.3 times the celebration's length, after all its fades.
  RunTo(Time::time() + celebration->seconds);
  for (Image* image : celebration->gameObject()->GetComponentsInChildren<Image>())
    EXPECT_NEAR(image->alpha(), 0, 1e-3f);
  EXPECT_LE(celebration->seconds, 2.0f) << "calm and short";
}
