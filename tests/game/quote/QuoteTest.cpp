// The opening quote: its framing and solve test, the flicker, and a whole
// run from start to the room assembled, read from the event trace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/quote/Quote.h"
#include "game/RoomFixture.h"

using namespace engine;

namespace {

// Every game event with its time, as the trace of a run prints them.
struct Trace {
  // The handler holds a pointer to this object, so a Trace must stay where it was built, and the
  // destructor takes the handler out before the list goes. Build it before the frames whose events
  // matter.
  std::vector<std::pair<std::string, double>> events;
  Trace() {
    GameEvents::SetTrace([this](std::string_view name, const std::string&) {
      events.emplace_back(std::string(name), Time::timeAsDouble());
    });
  }
  ~Trace() { GameEvents::SetTrace(nullptr); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e.first == name;
    return n;
  }
  // Gives -1 for an event that never came. That lies outside the time ranges checked below, so a
  // missing event fails them.
  double First(const std::string& name) const {
    for (const auto& e : events)
      if (e.first == name) return e.second;
    return -1;
  }
};

class QuoteTest : public RoomFixture {
 protected:
  GameObject* room = nullptr;
  Quote* quote = nullptr;

  // Sets up a room and a quote with its letters as children. The Quote component is added last, so
  // the letters are in place by the time it first runs.
  void MakeQuote(int letters) {
    room = GameObject::Create("Room");
    Wall("Floor", Vector3(0, -3, 5), Vector3(8, 0.2f, 8), Mat(Color(0.5f, 0.5f, 0.5f, 1)))
        ->transform()
        ->SetParent(room->transform());
    GameObject* q = GameObject::Create("QuoteInstance");
    // One material serves all letters, so reading it from the first renderer gives the colours of
    // the whole quote.
    auto letterMaterial = std::make_shared<Material>(Shader::Find("Quindle/Gradient"));
    for (int i = 0; i < letters; ++i) {
      GameObject* l = GameObject::Create("L" + std::to_string(i));
      l->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
      l->AddComponent<MeshRenderer>()->SetSharedMaterial(letterMaterial);
      l->transform()->SetParent(q->transform());
      // Letters step 0.5 along x while their depth cycles through -1, 0 and 1; the fourth is at x
      // 1.5 and depth -1 again. The spread in depth makes their arrangement depend on the view.
      l->transform()->SetLocalPosition(Vector3(float(i) * 0.5f, 0, float(i % 3) - 1));
    }
    quote = q->AddComponent<Quote>();
  }
  // Turns the camera onto the quote's solving view (looking along +Z).
  void Align() { orbit->SetRotation(0, 0); }
  // Press and release fall in separate frames, so one tap takes two frames.
  void Tap(Vector2 at = Vector2(270, 480)) {
    InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseDown, 0, at));
    Frame();
    InputSystem::Current()->Push(InputEvent::Mouse(InputEventType::MouseUp, 0, at));
    Frame();
  }
};

}  // namespace

TEST(QuoteFraming, SizeFactorByAspect) {
  // The factor is 1.8 up to an aspect of 1 and 1.0 from 1.5 on, linear between: 1.25 is halfway
  // and gives 1.4.
  const struct {
    float aspect, factor;
  } cases[] = {{9.0f / 16.0f, 1.8f}, {1.0f, 1.8f}, {1.25f, 1.4f}, {1.5f, 1.0f}, {16.0f / 9.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(Quote::SizeFactor(c.aspect), c.factor, 1e-5f) << c.aspect;
}

// The camera must look along the quote and hold its up within about 2.56
// degrees (the angle whose cosine is 1 - 0.001) on both axes; upside down
// never reads.
TEST(QuoteFraming, AlignmentToleranceOnBothAxes) {
  const Vector3 qf(0, 0, 1), qu(0, 1, 0);
  // The rows bracket the limit of 0.999: the cosine of 2.5 degrees is about 0.99905, that of 2.6
  // about 0.99897. Yaw leaves the up axis alone and roll the forward axis, so both have to be
  // tested. Upside down, forward still matches fully but up gives -1.
  const struct {
    const char* what;
    Quaternion camera;
    bool aligned;
  } cases[] = {
      {"head-on", Rotation::Euler(0, 0, 0), true},
      {"2.5 degrees of yaw", Rotation::Euler(0, 2.5f, 0), true},
      {"2.6 degrees of yaw", Rotation::Euler(0, 2.6f, 0), false},
      {"2.5 degrees of pitch", Rotation::Euler(2.5f, 0, 0), true},
      {"2.6 degrees of pitch", Rotation::Euler(-2.6f, 0, 0), false},
      {"2.5 degrees of roll", Rotation::Euler(0, 0, 2.5f), true},
      {"2.6 degrees of roll", Rotation::Euler(0, 0, -2.6f), false},
      {"upside down", Rotation::Euler(0, 0, 180), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Quote::IsAligned(c.camera * Vector3(0, 0, 1), c.camera * Vector3(0, 1, 0), qf, qu, 0.001f), c.aligned)
        << c.what;
}

TEST_F(QuoteTest, FlickerEndsShownAndRaisesAgainOnlyAfterAnEvenCount) {
  MakeQuote(1);
  quote->set_enabled(false);  // no appear animation of its own
  // One odd and one even count, both starting from a hidden letter. Either must end with the
  // letter shown, but the event is raised once for 5 and twice for 6.
  for (int count : {5, 6}) {
    SCOPED_TRACE(count);
    // A fresh trace for each count, so the events of the first don't add to the second.
    Trace trace;
    Renderer* r = quote->gameObject()->GetComponentInChildren<Renderer>(true);
    r->set_enabled(false);
    Sequence s = Tweens::Sequence();
    quote->Flicker(s, r, count, 0.1f);
    s.Play();
    Run(3);
    EXPECT_TRUE(r->enabled());
    EXPECT_EQ(trace.Count("OnQuoteLetterAppeared"), count % 2 == 0 ? 2 : 1);
  }
}

TEST_F(QuoteTest, SolveSnapTapAndAssemblyInOrder) {
  MakeQuote(4);
  auto sky = RenderSettings::skybox();
  // Read before the first frame, as the quote recolours the shared sky once it starts. The end of
  // the test compares against these values.
  const Color top = sky->GetColor("_Color2"), bottom = sky->GetColor("_Color1");
  Trace trace;
  Frame();
  EXPECT_FALSE(room->activeSelf()) << "the room hides while the quote shows";
  EXPECT_TRUE(camera->orthographic);
  EXPECT_NE(sky->GetColor("_Color2"), top) << "the sky takes the letters' complementary colours";
  Run(2.5f);
  // The appearance starts a quarter second after the first frame. The allowance of one and a half
  // frames covers events landing on frame boundaries.
  EXPECT_NEAR(trace.First("OnQuoteAppearStarted"), 0.25 + 1 / 60.0, 1.5 / 60);
  for (Renderer* r : quote->characterRenderers()) EXPECT_TRUE(r->enabled()) << "every letter has flickered in";
  EXPECT_FALSE(quote->isQuoteSolved()) << "the start is scrambled";

  Align();
  // The wait is capped, so a quote that never solves fails the assertion below and doesn't hang
  // the test.
  for (int i = 0; i < 600 && !quote->isQuoteSolved(); ++i) Frame();
  ASSERT_TRUE(quote->isQuoteSolved());
  const double solvedAt = trace.First("OnQuoteSolveRegistered");
  // Solving takes the orbit away from the player; it must come back only at the end.
  EXPECT_FALSE(orbit->interactable);
  Run(0.5f);
  EXPECT_NEAR(trace.First("OnQuoteSolveSnappingFinished") - solvedAt, 0.3, 1.5 / 60);
  Tap();  // before _TweenOutDelay + 1 s: not taken, not remembered
  Run(0.6f);
  EXPECT_EQ(trace.Count("OnQuoteReadAndDismissed"), 0);
  Run(0.5f);
  // Half a second, the early tap, 0.6 s and another 0.5 s put this a little over 1.6 s after the
  // solve, when taps must be accepted.
  ASSERT_TRUE(quote->isQuoteRemovalTimeoutReached());
  Tap();
  Tap();  // once only
  EXPECT_EQ(trace.Count("OnQuoteReadAndDismissed"), 1);
  Run(5);
  // One event for each of the four letters.
  EXPECT_EQ(trace.Count("OnQuoteLetterDisappeared"), 4);
  const double assembled = trace.First("OnLevelAssembleAnimationStarted");
  EXPECT_GT(assembled, trace.First("OnQuoteReadAndDismissed"));
  // The room starts to assemble while the quote is still leaving: the tween-out ends one second
  // after that start.
  EXPECT_NEAR(trace.First("OnQuoteTweenOutFinished") - assembled, 1.0, 1.5 / 60);
  EXPECT_TRUE(room->activeSelf());
  EXPECT_FALSE(quote->gameObject()->activeSelf());
  EXPECT_FALSE(camera->orthographic);
  EXPECT_TRUE(orbit->enabled() && orbit->interactable);
  EXPECT_EQ(sky->GetColor("_Color2"), top) << "the shared sky is put back";
  EXPECT_EQ(sky->GetColor("_Color1"), bottom);
}

TEST_F(QuoteTest, SkipNextStartLeavesTheRoomShownAndClearsItself) {
  MakeQuote(3);
  // Set after the quote is built but before its first frame, so the flag has to be read when the
  // component starts, not when it is added. It clears itself, or the next quote would be skipped
  // as well.
  Quote::_SkipNextStart = true;
  Trace trace;
  Run(1);
  EXPECT_TRUE(room->activeSelf());
  EXPECT_FALSE(quote->gameObject()->activeSelf());
  EXPECT_FALSE(Quote::_SkipNextStart);
  EXPECT_EQ(trace.Count("OnQuoteAppearStarted"), 0);
}

TEST_F(QuoteTest, WithoutARoomTheQuoteSaysSoAndStops) {
  const Color top = RenderSettings::skybox()->GetColor("_Color2");
  // Built by hand because MakeQuote would also create the room. The quote must give up before it
  // touches the sky or announces itself.
  GameObject* q = GameObject::Create("QuoteInstance");
  q->AddComponent<Quote>();
  Trace trace;
  Run(0.5f);
  EXPECT_TRUE(log.ContainsSubstring("\"Room\""));
  EXPECT_EQ(RenderSettings::skybox()->GetColor("_Color2"), top);
  EXPECT_EQ(trace.Count("OnQuoteAppearStarted"), 0);
}

TEST_F(QuoteTest, ATapReleasedOverTheUiDoesNotDismiss) {
  MakeQuote(2);
  // A button-sized image in the lower left corner of the screen.
  GameObject* canvasObject = GameObject::Create("Canvas");
  canvasObject->AddComponent<Canvas>();
  canvasObject->AddComponent<RectTransform>();
  GameObject* button = GameObject::Create("Button");
  button->transform()->SetParent(canvasObject->transform(), false);
  button->AddComponent<RectTransform>()->Place(Vector2(0, 0), Vector2(100, 100), Vector2(0, 0));
  button->AddComponent<Image>();
  // The test needs a canvas, an image and an event system together, so that the pointer can be
  // found to be over the UI.
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  Trace trace;
  Run(2.5f);
  Align();
  for (int i = 0; i < 600 && !quote->isQuoteSolved(); ++i) Frame();
  Run(1.6f);
  ASSERT_TRUE(quote->isQuoteRemovalTimeoutReached());
  // The button spans 100 by 100 from the corner, so this point is inside it, while the default tap
  // point lies well outside. The refused tap must not use up the dismissal, since the next one has
  // to work.
  Tap(Vector2(5, 5));  // over the button
  EXPECT_EQ(trace.Count("OnQuoteReadAndDismissed"), 0);
  Tap();  // beside it
  EXPECT_EQ(trace.Count("OnQuoteReadAndDismissed"), 1);
}

// The solved quote must read by value, not by hue alone: for every seed and
// for skies light, dark, grey and saturated, each letter colour stands at
// least 4.5 : 1 (WCAG) from each sky colour; the sky keeps the letters'
// complementary hue.
TEST_F(QuoteTest, LettersAndSkyAlwaysStandApartByLuminance) {
  const Color skies[][2] = {
      {Color(0.16f, 0.18f, 0.26f, 1), Color(0.62f, 0.7f, 0.82f, 1)},  // the game's own sky
      {Color(0.2f, 0.6f, 0.25f, 1), Color(0.75f, 0.9f, 0.5f, 1)},     // greens
      {Color(0.95f, 0.95f, 0.95f, 1), Color(1, 1, 1, 1)},             // near white
      {Color(0.02f, 0.02f, 0.05f, 1), Color(0.1f, 0.05f, 0.3f, 1)},   // near black, blue
      {Color(0.5f, 0.5f, 0.5f, 1), Color(0.5f, 0.5f, 0.5f, 1)},       // grey
      {Color(0.1f, 0.1f, 0.9f, 1), Color(0.9f, 0.1f, 0.1f, 1)},       // saturated
  };
  // Starts above 21, the highest ratio two colours can have, so the first pair replaces it.
  float least = 100;
  for (const auto& sky : skies)
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(seed);
      GameStatics::ResetAll();
      // The quote draws its colours at random, so the fixed seed lets a failing round be repeated.
      Random::InitState(seed);
      // The sky is set before the quote's first frame, since the quote derives its colours from
      // it.
      RenderSettings::skybox()->SetColor("_Color1", sky[0]);
      RenderSettings::skybox()->SetColor("_Color2", sky[1]);
      MakeQuote(2);
      Frame();
      const auto m = quote->characterRenderers()[0]->sharedMaterial();
      // White is held to the same limit as the two gradient colours, giving six letter and sky
      // pairs a round.
      const Color letters[] = {m->GetColor("_TopColor"), m->GetColor("_BottomColor"), Color::White()};
      const Color skyNow[] = {RenderSettings::skybox()->GetColor("_Color1"),
                              RenderSettings::skybox()->GetColor("_Color2")};
      for (const Color& l : letters)
        for (const Color& s : skyNow) least = std::min(least, Quote::ContrastRatio(l, s));
      float lh, ls, lv, sh, ss, sv;
      Color::RGBToHSV(letters[1], lh, ls, lv);
      Color::RGBToHSV(skyNow[0], sh, ss, sv);
      // A nearly grey or black sky has no stable hue, so the comparison is left out there.
      // Otherwise half a turn is added and wrapped: a letter hue of 0.7 expects a sky hue of 0.2.
      if (ss > 0.05f && sv > 0.05f) {
        EXPECT_NEAR(std::fmod(lh + 0.5f, 1.0f), sh, 0.02f) << "complementary hue";
      }
      // Deactivated before it is destroyed so that the sky is restored first. Both objects then go
      // before the next round, which creates a room and a quote under the same names.
      quote->gameObject()->SetActive(false);  // puts the sky back
      GameObject::Destroy(quote->gameObject());
      GameObject::Destroy(room);
      Frame();
    }
  // Checked once, on the worst of 6 skies times 60 seeds times 6 pairs, or 2160 ratios.
  EXPECT_GE(least, Quote::kMinContrast);
}

TEST(QuoteContrast, RatiosFollowWcag) {
  // Contrast is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white on black gives
  // 1.05 / 0.05 = 21, and a colour on itself gives 1.
  EXPECT_NEAR(Quote::ContrastRatio(Color::White(), Color::Black()), 21, 0.01f);
  EXPECT_NEAR(Quote::ContrastRatio(Color(0.5f, 0.5f, 0.5f, 1), Color(0.5f, 0.5f, 0.5f, 1)), 1, 1e-5f);
  // #777777 on white: 4.48, just short of 4.5.
  EXPECT_NEAR(Quote::ContrastRatio(Color(0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1), Color::White()), 4.48f,
              0.01f);
}
