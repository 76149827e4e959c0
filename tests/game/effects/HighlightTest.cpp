// The highlight and dissolve glow: the colours of a batch, its life in the
// list, the "_Alpha" fades, the commands it records, the tap rule, and the
// removal that waits for the glow.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/RoomFixture.h"
#include "game/effects/HighlightCommandBuffer.h"
#include "game/effects/HighlightImageEffect.h"
#include "game/effects/HighlightObjectOnTap.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

namespace {

// In HSV kTeal has hue 0.5, exactly opposite red, so a batch led by a teal box glows in hue 0 and
// one led by a red box in hue 0.5.
const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);
const Color kUsed(0.95f, 0.9f, 0.2f, 1);

// Hue runs from 0 to 1 as a fraction of the wheel. The comparisons on it are plain differences
// that don't wrap, so 0.9999 would not count as near 0.
float Hue(const Color& c) {
  float h, s, v;
  Color::RGBToHSV(c, h, s, v);
  return h;
}

}  // namespace

struct HueCase {
  Color first;
  float wantHue;
};

// Each case feeds one leading colour through the static HighlightColorFor, so no scene, camera or
// frame is needed here.
class HighlightHueTest : public ::testing::TestWithParam<HueCase> {};

// The hue opposite the first renderer's colour on the wheel, keeping its
// saturation and value, fully opaque.
TEST_P(HighlightHueTest, BatchTakesTheComplementOfTheFirstColour) {
  const HueCase& c = GetParam();
  const Color got = HighlightCommandBuffer::HighlightColorFor(c.first, false);
  EXPECT_NEAR(Hue(got), c.wantHue, 1e-4f);
  float h0, s0, v0, h1, s1, v1;
  Color::RGBToHSV(c.first, h0, s0, v0);
  Color::RGBToHSV(got, h1, s1, v1);
  EXPECT_NEAR(s1, s0, 1e-4f);
  EXPECT_NEAR(v1, v0, 1e-4f);
  // The red case goes in with alpha 0.3, which shows that the opacity is set and not carried over
  // from the renderer's colour.
  EXPECT_FLOAT_EQ(got.a, 1);
}

// The complement is the hue plus half a turn, wrapped into 0 to 1: 0.75 + 0.5 = 1.25 becomes 0.25,
// while 0.2 + 0.5 = 0.7 needs no wrap. The third case also has saturation and value below 1, so a
// colour forced to full strength would fail.
INSTANTIATE_TEST_SUITE_P(Hues, HighlightHueTest,
                         ::testing::Values(HueCase{Color(1, 0, 0, 0.3f), 0.5f},  // red -> cyan
                                           HueCase{Color(0, 1, 1, 1), 0.0f},     // hue 0.5 -> 0
                                           HueCase{Color::HSVToRGB(0.75f, 0.5f, 0.8f), 0.25f},
                                           HueCase{Color::HSVToRGB(0.2f, 1, 1), 0.7f}));

TEST(HighlightColorTest, OverrideIsGreyPointSixAlphaIncluded) {
  EXPECT_EQ(HighlightCommandBuffer::HighlightColorFor(kTeal, true), Color(0.6f, 0.6f, 0.6f, 0.6f));
}

// Scene with a camera and a running highlight but nothing glowing yet. The tests call
// ShowDissolveEffect directly, then step frames and look at items_, the effect's material or the
// recorded commands. The tap tests build on this same fixture.
class HighlightTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    highlightMaterial = std::make_shared<Material>(Shader::Find("Quindle/Highlight"));
    blurMaterial = std::make_shared<Material>(Shader::Find("Quindle/HighlightBlur"));
    GameObject* go = GameObject::Create("Effects");
    highlight = go->AddComponent<HighlightCommandBuffer>();
    // Both materials must be in place before the first frame, because that is when the component
    // sets itself up and the image effect takes its copy of the full-screen material.
    highlight->highlightFullscreenMaterial = highlightMaterial;
    highlight->blurMaterial = blurMaterial;
    Frame();  // Start: buffer on the camera, image effect added
    // The image effect exists only after that frame; asking the camera for it any earlier would
    // give null.
    effect = cameraObject->GetComponent<HighlightImageEffect>();
  }
  GameObject* Box(const std::string& name, const Color& c, const Vector3& at) {
    return Wall(name, at, Vector3(1), Mat(c));
  }
  // Reads the image effect's own copy of the material. The template in highlightMaterial is a
  // different object, so the fades would not be seen there.
  float Alpha() const { return effect->material->GetFloat("_Alpha"); }
  // Keeps the order of the arguments, which matters because the first renderer decides the colour
  // of the whole batch.
  std::vector<Renderer*> Renderers(std::initializer_list<GameObject*> objects) {
    std::vector<Renderer*> out;
    for (GameObject* go : objects) out.push_back(go->GetComponent<Renderer>());
    return out;
  }

  std::shared_ptr<Material> highlightMaterial, blurMaterial;
  HighlightCommandBuffer* highlight = nullptr;
  HighlightImageEffect* effect = nullptr;
};

TEST_F(HighlightTest, FirstFrameAttachesTheBufferAndTheImageEffect) {
  ASSERT_NE(effect, nullptr);
  // A count of exactly one here is what lets the later tests take element 0 of this list as the
  // highlight's buffer.
  auto buffers = camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0]->name, "Highlight command buffer");
  ASSERT_NE(effect->material, nullptr);
  EXPECT_NE(effect->material, highlightMaterial) << "the image effect gets its own copy";
  EXPECT_EQ(effect->hightlightMap, highlight->hightlightMap);
  // The field asks for full size; the quality level's divisor counts when larger.
  const int scale = std::max(1, QualitySettings::effectDownscale());
  EXPECT_EQ(highlight->hightlightMap->width(), 540 / scale);
  EXPECT_EQ(highlight->objectMap->height(), 960 / scale);
}

// A lower quality level makes the maps smaller from the next recording on.
TEST_F(HighlightTest, MapsFollowTheQualityLevel) {
  QualitySettings::SetLevel(QualityLevel::Low);
  // Something has to glow for this test: without a batch the buffer stays empty, and there would
  // be no first command to read a width from.
  highlight->ShowDissolveEffect(Renderers({Box("A", kTeal, Vector3(0))}), false);
  Run(0.2f);
  EXPECT_EQ(highlight->hightlightMap->width(), 540 / QualitySettings::effectDownscale());
  auto buffer = camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque)[0];
  // The first command is the temporary texture request, so the scratch texture has to shrink
  // together with the lasting maps.
  EXPECT_EQ(buffer->commands()[0].width, 540 / QualitySettings::effectDownscale());
}

TEST_F(HighlightTest, EmptyListReturnsZeroAndChangesNothing) {
  // A call with renderers sets "_Alpha" to 0 at once, so an odd value such as 0.25 survives only
  // if the call left the material alone.
  effect->material->SetFloat("_Alpha", 0.25f);
  EXPECT_FLOAT_EQ(highlight->ShowDissolveEffect({}, false), 0);
  EXPECT_TRUE(highlight->items_.empty());
  Run(0.2f);
  EXPECT_FLOAT_EQ(Alpha(), 0.25f) << "no fade was started";
}

// Each item: the renderer, the batch colour, a copy of the template with
// "_Color" set; the colour comes from the first renderer only.
TEST_F(HighlightTest, ItemsCarryTheBatchColourInTheirOwnMaterials) {
  GameObject* red = Box("Red", Color(1, 0, 0, 1), Vector3(-1, 0, 0));
  GameObject* teal = Box("Teal", kTeal, Vector3(1, 0, 0));
  // The return value is the batch's lifetime in seconds, the same 1.5 s after which the items
  // leave the list.
  EXPECT_FLOAT_EQ(highlight->ShowDissolveEffect(Renderers({red, teal}), false), 1.5f);
  ASSERT_EQ(highlight->items_.size(), 2u);
  for (const auto& item : highlight->items_) {
    // Red leads, so both items get hue 0.5. Had the teal box used its own colour, its item would
    // show hue 0.
    EXPECT_NEAR(Hue(item.color), 0.5f, 1e-4f);
    ASSERT_NE(item.material, nullptr);
    EXPECT_NE(item.material, highlightMaterial);
    EXPECT_EQ(item.material->GetColor("_Color"), item.color);
  }
  EXPECT_NE(highlight->items_[0].material, highlight->items_[1].material);
  EXPECT_EQ(highlight->items_[1].renderer.Get(), teal->GetComponent<Renderer>());
}

// "_Alpha" is set to 0, rises to 1 by 0.5 s, falls back to 0 by 1 s.
TEST_F(HighlightTest, GlowFadesInAndOutWithinOneSecond) {
  // Starting from 0.7 makes the reset visible: the next check runs before any frame, so the 0 must
  // come from the call itself.
  effect->material->SetFloat("_Alpha", 0.7f);
  highlight->ShowDissolveEffect(Renderers({Box("A", kTeal, Vector3(0))}), false);
  EXPECT_FLOAT_EQ(Alpha(), 0);
  const float t0 = Time::time();
  float peak = 0, peakAt = 0;
  while (Time::time() - t0 < 1.05f) {
    Frame();
    // The strict comparison keeps the time of the first frame that reached the peak. Frames need
    // not land exactly on 0.5 s, hence the slack in the height and time checks below.
    if (Alpha() > peak) peak = Alpha(), peakAt = Time::time() - t0;
  }
  EXPECT_GT(peak, 0.98f);
  EXPECT_NEAR(peakAt, 0.5f, 0.04f);
  EXPECT_NEAR(Alpha(), 0, 1e-3f);
}

// Calls at 0 and 0.3 s: their batches end at 1.5 s and 1.8 s respectively.
TEST_F(HighlightTest, OverlappingBatchesEachLeaveAfterTheirOwnLifetime) {
  GameObject* a = Box("A", kTeal, Vector3(-1, 0, 0));
  GameObject* b = Box("B", kCoral, Vector3(1, 0, 0));
  const float t0 = Time::unscaledTime();
  highlight->ShowDissolveEffect(Renderers({a}), false);
  Run(0.3f);
  highlight->ShowDissolveEffect(Renderers({b}), false);
  EXPECT_EQ(highlight->items_.size(), 2u);
  // Runs to a time counted from t0, not for a duration, so the checkpoints don't drift as steps
  // add up. The small margin keeps rounding from costing one extra frame.
  auto runTo = [&](float t) {
    while (Time::unscaledTime() - t0 < t - 1e-4f) Frame();
  };
  // The checkpoints sit 0.05 s either side of each end: 1.45 and 1.55 around the first batch's 1.5
  // s, 1.75 and 1.85 around 0.3 + 1.5 = 1.8 s. A second call that renewed or cleared the first
  // batch would fail one of them.
  runTo(1.45f);
  EXPECT_EQ(highlight->items_.size(), 2u);
  runTo(1.55f);
  ASSERT_EQ(highlight->items_.size(), 1u);
  EXPECT_EQ(highlight->items_[0].renderer.Get(), b->GetComponent<Renderer>());
  runTo(1.75f);
  EXPECT_EQ(highlight->items_.size(), 1u);
  runTo(1.85f);
  EXPECT_TRUE(highlight->items_.empty());
}

// While something glows the buffer holds the whole chain, in order; with
// nothing to show it stays empty (the full-screen passes are saved).
TEST_F(HighlightTest, CommandsFollowTheChainAndVanishWhenNothingGlows) {
  auto buffer = camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque)[0];
  Frame();
  EXPECT_EQ(buffer->sizeInCommands(), 0u);

  highlight->ShowDissolveEffect(Renderers({Box("A", kTeal, Vector3(0)), Box("B", kTeal, Vector3(2, 0, 0))}), false);
  Run(0.2f);
  using T = CommandBuffer::Command::Type;
  std::vector<std::pair<T, int>> got;
  std::vector<Vector4> parameters;
  for (const auto& c : buffer->commands()) {
    // Only blits have a pass worth comparing; -9 fills the slot for the other commands so that one
    // list can check both type and pass.
    got.push_back({c.type, c.type == T::Blit ? c.pass : -9});
    if (c.type == T::SetGlobalVector) {
      EXPECT_EQ(c.name, "_Parameter");
      parameters.push_back(c.vector);
    }
  }
  // One draw per box, then three blur rounds, each setting "_Parameter" before its two blits. The
  // last round ends in pass 6 where the others use pass 2. The two draws also fix the indices used
  // further down: another box would shift everything after them.
  const std::vector<std::pair<T, int>> want = {{T::GetTemporaryRT, -9},
                                               {T::SetRenderTarget, -9},
                                               {T::ClearRenderTarget, -9},
                                               {T::DrawRenderer, -9},
                                               {T::DrawRenderer, -9},
                                               {T::SetGlobalVector, -9},
                                               {T::Blit, 1},
                                               {T::Blit, 2},
                                               {T::SetGlobalVector, -9},
                                               {T::Blit, 1},
                                               {T::Blit, 2},
                                               {T::SetGlobalVector, -9},
                                               {T::Blit, 1},
                                               {T::Blit, 6},
                                               {T::ReleaseTemporaryRT, -9}};
  EXPECT_EQ(got, want);
  ASSERT_EQ(parameters.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The offsets grow by one each round and y mirrors x: (0.1, -0.1), (1.1, -1.1), (2.1, -2.1).
    EXPECT_FLOAT_EQ(parameters[i].x, i + 0.1f);
    EXPECT_FLOAT_EQ(parameters[i].y, -0.1f - i);
  }
  EXPECT_EQ(buffer->commands()[1].target.texture, highlight->objectMap);
  // Index 5 is the first "_Parameter" command, so 5 + 1 is the first blit.
  EXPECT_EQ(buffer->commands()[5 + 1].source.texture, highlight->objectMap);  // the first blur reads the objects
  EXPECT_EQ(blurMaterial->GetTexture("_SecondaryTex").get(), highlight->objectMap.get());

  // 0.2 + 1.4 = 1.6 s since the call, just past the 1.5 s lifetime.
  Run(1.4f);
  EXPECT_EQ(buffer->sizeInCommands(), 0u) << "batch gone";
}

// ---- the tap ------------------------------------------------------------------

struct TapDistanceCase {
  float apart, threshold;
  bool tap;
};

class TapDistanceTest : public ::testing::TestWithParam<TapDistanceCase> {};

// The squared distance against twice the threshold: 20 px apart with a
// threshold of 10 is no tap (400 > 20), 4 px is (16 <= 20).
TEST_P(TapDistanceTest, SquaredDistanceAgainstTwiceTheThreshold) {
  const auto& c = GetParam();
  EXPECT_EQ(HighlightObjectOnTap::IsTapDistance(Vector2(100, 100), Vector2(100 + c.apart, 100), c.threshold), c.tap);
}

// The limit for a threshold of 10 lies between 4.4 (19.36 <= 20) and 4.5 (20.25 > 20). With a
// threshold of 1, 1.5 px already fails, since 2.25 > 2.
INSTANTIATE_TEST_SUITE_P(Distances, TapDistanceTest,
                         ::testing::Values(TapDistanceCase{20, 10, false}, TapDistanceCase{4, 10, true},
                                           TapDistanceCase{0, 10, true}, TapDistanceCase{4.4f, 10, true},
                                           TapDistanceCase{4.5f, 10, false}, TapDistanceCase{1.5f, 1, false}));

// Adds a room with two targets and the tap component to the highlight scene. A target's order of
// creation matters: the tests expect A's item before B's.
class TapTest : public HighlightTest {
 protected:
  void SetUp() override {
    HighlightTest::SetUp();
    Provider(Mat(kUsed));
    BackWall(Mat(kCoral));
    a = Target("A", Mat(kTeal), Vector3(-1, 0, 0));
    b = Target("B", Mat(Color(0.2f, 0.3f, 0.8f, 1)), Vector3(1, 0, 0));
    GameObject::Create("Tap")->AddComponent<HighlightObjectOnTap>();
    Frame();
  }
  // Presses at (200, 300), holds for `held` s, releases `moved` px away.
  void Tap(float held, float moved = 0) {
    auto* input = InputSystem::Current();
    input->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, Vector2(200, 300)));
    // Press and release are pushed in separate frames, so the component sees them one after the
    // other with the held time in between.
    Frame();
    Run(held);
    input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(200 + moved, 300)));
    Frame();
  }
  RemovalTarget* a = nullptr;
  RemovalTarget* b = nullptr;
};

TEST_F(TapTest, QuickTapOutlinesEveryTargetInGrey) {
  Tap(0.1f);
  ASSERT_EQ(highlight->items_.size(), 2u);
  EXPECT_EQ(highlight->items_[0].color, Color(0.6f, 0.6f, 0.6f, 0.6f));
  EXPECT_EQ(highlight->items_[0].renderer.Get(), a->gameObject()->GetComponent<Renderer>());
  EXPECT_EQ(highlight->items_[1].renderer.Get(), b->gameObject()->GetComponent<Renderer>());
}

TEST_F(TapTest, LongPressMovedPressAndDoubleTapHighlightNothing) {
  Tap(0.7f);
  EXPECT_TRUE(highlight->items_.empty()) << "held longer than 0.5 s";
  // The pause keeps the next tap from being taken as the second half of a double tap, so each
  // press is judged by its own fault alone.
  Run(0.5f);
  Tap(0.1f, 20);
  EXPECT_TRUE(highlight->items_.empty()) << "moved 20 px";
  Run(0.5f);
  Tap(0.05f);
  ASSERT_EQ(highlight->items_.size(), 2u) << "a first tap counts";
  Tap(0.05f);
  // Had the second tap counted, two more items would have joined the first two, which are still
  // within their lifetime.
  EXPECT_EQ(highlight->items_.size(), 2u) << "the second of a double tap adds nothing";
}

// Without the highlight in the scene a tap still flashes every target.
TEST_F(RoomFixture, TapWithoutHighlightStillFlashesTargets) {
  Provider(Mat(kUsed));
  BackWall(Mat(kCoral));
  RemovalTarget* t = Target("A", Mat(kTeal), Vector3(-1, 0, 0));
  GameObject::Create("Tap")->AddComponent<HighlightObjectOnTap>();
  Frame();
  auto own = t->gameObject()->GetComponent<Renderer>()->material();
  auto* input = InputSystem::Current();
  input->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, Vector2(200, 300)));
  Frame();
  input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(200, 300)));
  Frame();
  float peak = 0;
  // The flash rises and falls, so its highest value over 60 frames is kept; a single reading could
  // fall before or after it.
  for (int i = 0; i < 60; ++i, Frame()) peak = std::max(peak, own->GetFloat("_Emission"));
  EXPECT_GT(peak, 0.1f);
}

// ---- the removal that waits for the glow --------------------------------------

// With the highlight in the scene the removed target's children start to
// shrink 1 s after the glow began (1.5 - 0.5), not at once.
TEST_F(HighlightTest, RemovalGlowsThenShrinksItsDependants) {
  Provider(Mat(kUsed));
  BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(t->transform(), false);
  // Stops at the frame in which the target turns inactive, so the waits below count from about the
  // start of the glow. The limit of 120 frames ends the loop if the removal never comes.
  for (int i = 0; i < 120 && t->IsActive(); ++i) Frame();
  ASSERT_FALSE(t->IsActive());
  ASSERT_FALSE(highlight->items_.empty()) << "the removal glows";
  EXPECT_EQ(highlight->items_[0].renderer.Get(), t->gameObject()->GetComponent<Renderer>());
  // The waits add up to 0.9, 1.2 and 1.6 s: before the 1 s mark, shortly after it, and late enough
  // for the child to have shrunk and been switched off.
  Run(0.9f);
  EXPECT_FLOAT_EQ(child->transform()->localScale().x, 1) << "still waiting for the glow";
  Run(0.3f);
  EXPECT_LT(child->transform()->localScale().x, 1);
  Run(0.4f);
  EXPECT_FALSE(child->activeSelf());
}
