#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIFixture.h"

namespace uitest {
namespace {

TEST_F(UIFixture, ExpandFitsTheReferenceRectOnEveryScreen) {
  struct Case {
    int w, h;
    CanvasScaleMode mode;
    float scale;
  } cases[] = {
      {540, 960, CanvasScaleMode::Expand, 0.5f},
      {1080, 1920, CanvasScaleMode::Expand, 1},
      {1080, 2340, CanvasScaleMode::Expand, 1},
      {1280, 720, CanvasScaleMode::Expand, 0.375f},
      {1280, 720, CanvasScaleMode::Shrink, 1280.0f / 1080},
      {1080, 2340, CanvasScaleMode::Shrink, 2340.0f / 1920},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    MakeCanvas(c.w, c.h);
    canvas->screenMatchMode = c.mode;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
  }
}

// A rounded image is nine quads over the disc: quarters in the corners, the
// disc's middle along the edges; a radius beyond half the short side makes a
// pill (no middle column) and the draw list never leaves the rect.
TEST_F(UIFixture, RoundedCornersAreNineQuadsThatStayInsideTheRect) {
  MakeCanvas(540, 960);  // scale 0.5
  struct Case {
    Vector2 size;
    float radius;
    size_t quads;
    float cornerPx;
  } cases[] = {
      {{400, 200}, 40, 9, 20},   // corners of 20 px at scale 0.5
      {{400, 200}, 500, 6, 50},  // pill: the radius stops at half the height
      {{200, 200}, 100, 4, 50},  // a circle: four quarters
      {{400, 200}, 0, 1, 0},     // square
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Image* img = ImageRect("Card", nullptr, {0.5f, 0.5f}, c.size);
    img->cornerRadius = c.radius;
    UIDrawList list;
    img->AppendDrawItems(list, 1);
    ASSERT_EQ(list.items.size(), c.quads);
    const engine::Rect r = img->screenRect();
    float area = 0;
    for (const UIDrawItem& q : list.items) {
      EXPECT_GE(q.min.x, r.xMin() - 1e-3f);
      EXPECT_LE(q.max.x, r.xMax() + 1e-3f);
      EXPECT_GE(q.min.y, r.yMin() - 1e-3f);
      EXPECT_LE(q.max.y, r.yMax() + 1e-3f);
      area += (q.max.x - q.min.x) * (q.max.y - q.min.y);
    }
    EXPECT_NEAR(area, r.width * r.height, 1e-2f);
    const UIDrawItem& first = list.items.front();
    if (c.radius > 0) {
      EXPECT_EQ(first.kind, UITextureKind::Disc);
      EXPECT_NEAR(first.max.x - first.min.x, c.cornerPx, 1e-3f);
      EXPECT_EQ(first.uvMin, Vector2(0, 0));
      EXPECT_EQ(first.uvMax, Vector2(0.5f, 0.5f));
    } else {
      EXPECT_EQ(first.kind, UITextureKind::None);
    }
    GameObject::DestroyImmediate(img->gameObject());
  }
}

TEST(UIFontTest, BuiltinFontsComeFromTheSystemPackagesAndAnUnknownOneFallsBack) {
  Runtime rt;
  LogCapture log;
  for (const char* name : {"Quicksand", "QuicksandBold", "MaterialIcons"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(Font::BuiltinPath(name), nullptr);
    auto f = AssetDatabase::Current().Load<Font>(std::string("builtin:") + name);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, Font::Default());
  }
  // The icon font has the glyphs the menus use (pause, settings, sound, lock).
  auto icons = AssetDatabase::Current().Load<Font>("builtin:MaterialIcons");
  auto box = icons->Glyph(0x10FFFD, 64);  // a code point it lacks: the missing-glyph box
  for (char32_t cp : {0xE034, 0xE8B8, 0xE050, 0xE04F, 0xE62D, 0xE897}) {
    const GlyphInfo& g = icons->Glyph(cp, 64);
    EXPECT_TRUE(g.inAtlas);
    EXPECT_FALSE(g.width == box.width && g.height == box.height && g.bearingY == box.bearingY)
        << std::hex << uint32_t(cp);
  }
  EXPECT_EQ(AssetDatabase::Current().Load<Font>("builtin:Helvetica"), Font::Default());
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_EQ(log.Texts(LogLevel::Error)[0],
            "UI Font: unknown built-in font builtin:Helvetica; using /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

}  // namespace
}  // namespace uitest
