// Rect layout at two phone sizes, canvas scaling, group alpha and the draw list.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFixture.h"

using namespace engine;
using uitest::UIFixture;

namespace {

// Compares with a tolerance of a thousandth of a pixel, since scaled rects come out of float
// arithmetic; what names the rect in a failure.
void ExpectRect(const engine::Rect& got, const engine::Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

// A screen size and the rects expected on it, in screen pixels with y running upwards from the
// bottom left.
struct LayoutCase {
  int w, h;
  engine::Rect centre, corner, band, inset;
};

class AnchoredLayout : public UIFixture, public ::testing::WithParamInterface<LayoutCase> {};

}  // namespace

// Matching width: 540 wide is scale 0.5, 1080 wide is scale 1, whatever the height.
TEST_P(AnchoredLayout, RectsFollowAnchorsPivotAndScale) {
  const LayoutCase& c = GetParam();
  MakeCanvas(c.w, c.h, 0);
  GameObject* centre = Rect("centre", nullptr, {0.5f, 0.5f}, {200, 100});
  // The offset runs from the top right corner of the screen to the same corner of the rect. On
  // 1080 x 2340 that gives x = 1080 - 20 - 100 = 960 and y = 2340 - 20 - 100 = 2220.
  GameObject* corner = Rect("corner", nullptr, {1, 1}, {100, 100}, {-20, -20});
  GameObject* band = Rect("band", nullptr, {0.5f, 0}, {-40, 200}, {0, 30});
  auto* bandRt = band->GetComponent<RectTransform>();
  // With the anchors on both side edges, the width of -40 is added to the parent's: 1080 - 40 =
  // 1040 units with 20 left free on each side. At scale 0.5 this is 520 pixels starting at x = 10.
  bandRt->anchorMin = {0, 0};
  bandRt->anchorMax = {1, 0};
  GameObject* inset = Rect("inset", centre, {0, 0}, {0, 0});
  auto* insetRt = inset->GetComponent<RectTransform>();
  insetRt->Stretch();
  // Set after Stretch so that this value is the one that stands. The rect is 20 units smaller than
  // its 200 x 100 parent, which leaves a margin of 10 all round.
  insetRt->sizeDelta = {-20, -20};

  ExpectRect(canvasObject->GetComponent<RectTransform>()->screenRect(),
             engine::Rect(0, 0, static_cast<float>(c.w), static_cast<float>(c.h)), "canvas");
  ExpectRect(centre->GetComponent<RectTransform>()->screenRect(), c.centre, "centre");
  ExpectRect(corner->GetComponent<RectTransform>()->screenRect(), c.corner, "corner");
  ExpectRect(bandRt->screenRect(), c.band, "band");
  ExpectRect(insetRt->screenRect(), c.inset, "inset");
  EXPECT_NEAR(insetRt->size().x, 180, 1e-3f);  // canvas units do not depend on the screen
}

INSTANTIATE_TEST_SUITE_P(
    TwoPhones, AnchoredLayout,
    ::testing::Values(
        LayoutCase{540, 960, {220, 455, 100, 50}, {480, 900, 50, 50}, {10, 15, 520, 100}, {225, 460, 90, 40}},
        LayoutCase{
            1080, 2340, {440, 1120, 200, 100}, {960, 2220, 100, 100}, {20, 30, 1040, 200}, {450, 1130, 180, 80}}));

TEST_F(UIFixture, ScaleBlendsWidthAndHeightInLogSpace) {
  MakeCanvas(1080, 2340, 1);
  EXPECT_NEAR(canvas->scaleFactor(), 2340.0f / 1920.0f, 1e-5f);
  // The width ratio is 1 and the height ratio 1.21875. Half way between their logarithms is the
  // square root, about 1.104, where a plain average would give about 1.109.
  canvas->matchWidthOrHeight = 0.5f;
  EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2340.0f / 1920.0f), 1e-5f);
  Screen::SetResolution(540, 1920);
  canvas->matchWidthOrHeight = 0;
  EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
  canvas->scaleWithScreenSize = false;
  canvas->constantScale = 2;
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);

  LogCapture log;
  canvas->scaleWithScreenSize = true;
  // A reference width of zero cannot be divided by, and match 0 uses the width alone. The scale
  // falls back to 1 and the log names the field.
  canvas->referenceResolution = {0, 1920};
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
  EXPECT_TRUE(log.ContainsSubstring("referenceResolution"));
}

TEST_F(UIFixture, GroupAlphaMultipliesThroughNestingUntilIgnoreParentGroups) {
  MakeCanvas();
  GameObject* outer = Rect("outer", nullptr, {0.5f, 0.5f}, {400, 400});
  GameObject* middle = Rect("middle", outer, {0.5f, 0.5f}, {300, 300});
  GameObject* inner = Rect("inner", middle, {0.5f, 0.5f}, {200, 200});
  outer->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  CanvasGroup* mid = middle->AddComponent<CanvasGroup>();
  mid->SetAlpha(0.4f);
  Image* img = inner->AddComponent<Image>();
  img->SetAlpha(0.5f);

  // Groups multiply on the way up: 0.4 from the middle times 0.5 from the outer one. The image's
  // own alpha is not part of this value and comes in only with the draw item.
  EXPECT_NEAR(CanvasGroup::EffectiveAlpha(inner), 0.2f, 1e-6f);
  UIDrawList list;
  Canvas::BuildDrawLists(list);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_NEAR(list.items[0].color.a, 0.1f, 1e-6f);  // image alpha times both groups

  // The walk upwards now ends at the middle group, so its 0.4 counts and the outer 0.5 does not.
  mid->ignoreParentGroups = true;
  EXPECT_NEAR(CanvasGroup::EffectiveAlpha(inner), 0.4f, 1e-6f);
  // Its ignore flag goes with it, so the outer group is reached again and gives 0.5.
  mid->set_enabled(false);  // a disabled group does not count
  EXPECT_NEAR(CanvasGroup::EffectiveAlpha(inner), 0.5f, 1e-6f);
  outer->GetComponent<CanvasGroup>()->SetAlpha(0);
  // The same list is passed again and comes back empty, so a build replaces the old items and does
  // not add to them.
  Canvas::BuildDrawLists(list);
  EXPECT_TRUE(list.items.empty());  // fully transparent graphics are left out
  EXPECT_FLOAT_EQ(mid->alpha(), 0.4f);
  // Alpha is limited to 1 when it is set.
  mid->SetAlpha(3);
  EXPECT_FLOAT_EQ(mid->alpha(), 1);
}

TEST_F(UIFixture, DrawListFollowsSortingOrderThenHierarchy) {
  MakeCanvas(540, 960);
  Image* back = ImageRect("back", nullptr, {0.5f, 0.5f}, {100, 100});
  Image* front = ImageRect("front", nullptr, {0.5f, 0.5f}, {50, 50});
  back->SetColor(Color::Red());
  front->SetColor(Color::Green());
  front->sprite.texturePath = "textures/Hand.png";
  // Offset and size, not two corners: starting at (0.5, 0) with size (0.5, 0.25) gives the upper
  // corner (1, 0.25) checked below.
  front->sprite.uvRect = {0.5f, 0, 0.5f, 0.25f};

  GameObject* overlayObject = GameObject::Create("Overlay");  // made first, drawn last
  overlayObject->transform()->SetSiblingIndex(0);
  overlayObject->AddComponent<Canvas>()->sortingOrder = 5;
  overlayObject->AddComponent<RectTransform>();
  GameObject* top = Rect("top", overlayObject, {0, 0}, {10, 10});
  top->AddComponent<Image>()->SetColor(Color::Blue());
  // Would be a fourth item if inactive objects were drawn.
  GameObject* hidden = Rect("hidden", nullptr, {0, 0}, {10, 10});
  hidden->AddComponent<Image>();
  hidden->SetActive(false);

  UIDrawList list;
  Canvas::BuildDrawLists(list);
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].color, Color::Red());
  EXPECT_EQ(list.items[1].color, Color::Green());
  EXPECT_EQ(list.items[2].color, Color::Blue());
  EXPECT_EQ(list.items[1].kind, UITextureKind::Sprite);
  EXPECT_EQ(list.items[1].texturePath, "textures/Hand.png");
  EXPECT_EQ(list.items[1].uvMin, Vector2(0.5f, 0));
  EXPECT_EQ(list.items[1].uvMax, Vector2(1, 0.25f));
  EXPECT_EQ(list.items[0].min, Vector2(245, 455));  // 100 units at scale 0.5, centred
  EXPECT_EQ(list.items[0].max, Vector2(295, 505));
  EXPECT_EQ(list.items[0].kind, UITextureKind::None);
}
