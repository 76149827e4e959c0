// Text measurement, wrapping, alignment and glyph quads with DejaVu Sans.
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFixture.h"

using namespace engine;

namespace {

class TextTest : public uitest::UIFixture {
 public:
  void SetUp() override {
    if (!Font::Default()) GTEST_SKIP() << "DejaVu Sans is not installed";
    MakeCanvas(1080, 1920);  // scale 1: canvas units are pixels
    label = Rect("label", nullptr, {0.5f, 0.5f}, {400, 300})->AddComponent<Text>();
    label->fontSize = 40;
  }
  Text* label = nullptr;
};

}  // namespace

TEST_F(TextTest, MeasuresWidthAndWrappedHeight) {
  label->text = "";
  EXPECT_EQ(label->preferredWidth(), 0);
  EXPECT_EQ(label->preferredHeight(), 0);

  label->text = "Hi";
  float shortWidth = label->preferredWidth();
  float oneLine = label->preferredHeight();
  label->text = "Hi there";
  float longWidth = label->preferredWidth();
  EXPECT_GT(shortWidth, 20);
  EXPECT_GT(longWidth, shortWidth);
  EXPECT_NEAR(oneLine, 40 * 1.164f, 2);  // DejaVu's line height is about 1.16 em

  // Longer than the 400-unit rect: wrapping adds lines, the unwrapped width stays.
  label->text = "the quick brown fox jumps over the lazy dog again";
  EXPECT_GT(label->preferredWidth(), 400);
  float wrapped = label->preferredHeight();
  EXPECT_GE(wrapped, 2 * oneLine - 0.01f);
  EXPECT_EQ(label->Layout().lineCount, static_cast<int>(std::lround(wrapped / oneLine)));
  for (const PlacedGlyph& g : label->Layout().glyphs) EXPECT_LE(g.max.x, label->screenRect().xMax() + 1);
  label->wrap = false;
  EXPECT_NEAR(label->preferredHeight(), oneLine, 0.01f);
  label->text = "one\ntwo\n";
  EXPECT_NEAR(label->preferredHeight(), 3 * oneLine, 0.01f);  // the last break starts an empty line

  // A word wider than the rect breaks between letters instead of overflowing.
  label->wrap = true;
  label->rectTransform()->sizeDelta.x = 60;
  label->text = "WWWWWWWW";
  EXPECT_GT(label->Layout().lineCount, 1);
}

TEST_F(TextTest, SizeFollowsTheCanvasScale) {
  label->text = "Scale";
  float units = label->preferredWidth();
  Screen::SetResolution(540, 960);  // scale 0.5: rasterised at 20 px
  EXPECT_EQ(label->pixelSize(), 20);
  EXPECT_NEAR(label->preferredWidth(), units, units * 0.08f);  // hinting differs a little per size
}

TEST_F(TextTest, AlignmentPlacesTheBlockInItsRect) {
  label->text = "Mid";
  engine::Rect r = label->screenRect();
  auto bounds = [&] {
    TextLayoutResult l = label->Layout();
    Vector2 mn(1e9f), mx(-1e9f);
    for (auto& g : l.glyphs) {
      mn = glm::min(mn, g.min);
      mx = glm::max(mx, g.max);
    }
    return std::pair(mn, mx);
  };
  label->alignment = TextAnchor::UpperLeft;
  auto [ulMin, ulMax] = bounds();
  EXPECT_NEAR(ulMin.x, r.x, 4);
  EXPECT_LE(ulMax.y, r.yMax());
  EXPECT_GT(ulMax.y, r.yMax() - 15);
  label->alignment = TextAnchor::LowerRight;
  auto [lrMin, lrMax] = bounds();
  EXPECT_NEAR(lrMax.x, r.xMax(), 4);
  EXPECT_LT(lrMin.y, r.y + 30);
  label->alignment = TextAnchor::MiddleCenter;
  auto [mcMin, mcMax] = bounds();
  EXPECT_NEAR((mcMin.x + mcMax.x) / 2, r.center().x, 4);
  EXPECT_NEAR((mcMin.y + mcMax.y) / 2, r.center().y, 8);
}

TEST_F(TextTest, DrawItemsPointIntoTheGlyphAtlas) {
  label->text = "Ab c";
  label->SetColor(Color(1, 0, 0, 0.5f));
  UIDrawList list;
  Canvas::BuildDrawLists(list);
  ASSERT_EQ(list.items.size(), 3u);  // the space has no quad
  const GlyphAtlas& atlas = label->activeFont()->atlas();
  for (const UIDrawItem& it : list.items) {
    EXPECT_EQ(it.kind, UITextureKind::Glyphs);
    EXPECT_EQ(it.atlas, &atlas);
    EXPECT_EQ(it.color, Color(1, 0, 0, 0.5f));
    EXPECT_LT(it.uvMin.x, it.uvMax.x);
    EXPECT_LT(it.uvMin.y, it.uvMax.y);
    // The texel at the middle of the glyph's cell row carries some coverage.
    int x0 = static_cast<int>(it.uvMin.x * atlas.width()), x1 = static_cast<int>(it.uvMax.x * atlas.width());
    int row = static_cast<int>((1 - (it.uvMin.y + it.uvMax.y) / 2) * atlas.height());
    int sum = 0;
    for (int x = x0; x < x1; ++x) sum += atlas.pixels()[row * atlas.width() + x];
    EXPECT_GT(sum, 0);
  }
  EXPECT_EQ(atlas.Rgba8().size(), atlas.pixels().size() * 4);
}

// A later, larger text grows the atlas; the quads of the earlier one must
// still point at their glyphs.
TEST_F(TextTest, AtlasGrowthLaterInTheFrameKeepsEarlierQuadsRight) {
  label->text = "xyz";
  label->fontSize = 23;
  Text* big = Rect("big", nullptr, {0.5f, 0.5f}, {1000, 1000})->AddComponent<Text>();
  big->fontSize = 190;
  big->text = "QRSTUVWXYZ0123456789";
  int before = label->activeFont()->atlas().height();
  UIDrawList list;
  Canvas::BuildDrawLists(list);
  const GlyphAtlas& atlas = label->activeFont()->atlas();
  ASSERT_GT(atlas.height(), before);
  ASSERT_GE(list.items.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const UIDrawItem& it = list.items[i];
    EXPECT_NEAR((1 - it.uvMin.y) * atlas.height() - (1 - it.uvMax.y) * atlas.height(), it.max.y - it.min.y, 0.01f);
    int x0 = static_cast<int>(it.uvMin.x * atlas.width()), x1 = static_cast<int>(it.uvMax.x * atlas.width());
    int row = static_cast<int>((1 - (it.uvMin.y + it.uvMax.y) / 2) * atlas.height());
    int sum = 0;
    for (int x = x0; x < x1; ++x) sum += atlas.pixels()[row * atlas.width() + x];
    EXPECT_GT(sum, 0) << i;
  }
}

TEST(GlyphAtlasTest, GrowsDownwardsKeepingContent) {
  GlyphAtlas atlas(16, 8, 64);
  int x, y;
  ASSERT_TRUE(atlas.Reserve(4, 4, x, y));
  uint8_t block[16];
  for (auto& b : block) b = 200;
  atlas.Write(x, y, 4, 4, block, 4);
  uint64_t v = atlas.version();
  int x2, y2;
  ASSERT_TRUE(atlas.Reserve(12, 6, x2, y2));  // no room on the first shelf nor in 8 rows
  EXPECT_GT(atlas.height(), 8);
  EXPECT_GT(atlas.version(), v);
  EXPECT_EQ(atlas.pixels()[y * atlas.width() + x], 200);
  EXPECT_FALSE(atlas.Reserve(20, 2, x2, y2));   // wider than the atlas
  EXPECT_FALSE(atlas.Reserve(4, 100, x2, y2));  // taller than the limit
}

TEST(FontTest, MissingFileLogsAndGivesNull) {
  LogCapture log;
  EXPECT_EQ(Font::Load("/nonexistent/None.ttf"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("/nonexistent/None.ttf"));
}
