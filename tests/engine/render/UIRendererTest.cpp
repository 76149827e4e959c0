// The UI drawn over a camera's picture by UIRenderer through the forward
// renderer's overlay hook, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "GlTestContext.h"
#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UIRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/gl/Png.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "support/ScratchFolder.h"

using namespace engine;
using testgl::Near;
using testgl::ToBytes;

namespace {

constexpr int kWidth = 120, kHeight = 200;
const Color kBackground(0.2f, 0.4f, 0.6f, 1);

glm::vec4 V(const Color& c) { return {c.r, c.g, c.b, c.a}; }
// `c` blended with its own alpha over the opaque background.
glm::u8vec4 Over(const Color& c, const Color& under = kBackground) {
  glm::vec3 rgb = glm::mix(glm::vec3(V(under)), glm::vec3(V(c)), c.a);
  return ToBytes(glm::vec4(rgb, 1));
}

// A camera clearing to kBackground, one pixel-scale canvas (one canvas unit
// is one pixel), and the UI renderer installed on the forward renderer.
class UIDraw : public testgl::RenderTest {
 protected:
  UIDraw() : RenderTest(kWidth, kHeight, 1) {}
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui_.Install();

    Camera* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = kBackground;
    canvas_ = MakeCanvas("Canvas", 0);
  }
  void TearDown() override { Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight); }

  static GameObject* MakeCanvas(const char* name, int sortingOrder) {
    GameObject* go = GameObject::Create(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->scaleWithScreenSize = false;
    go->AddComponent<RectTransform>();
    return go;
  }
  // A rect with its bottom-left corner at `pos` pixels.
  static GameObject* Rect(const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    go->AddComponent<RectTransform>()->Place({0, 0}, size, pos);
    return go;
  }
  static Image* Solid(const char* name, GameObject* parent, Vector2 pos, Vector2 size, const Color& c) {
    Image* image = Rect(name, parent, pos, size)->AddComponent<Image>();
    image->SetColor(c);
    return image;
  }

  // Pixel at (x, y) with y up from the bottom (UI coordinates).
  static glm::u8vec4 At(const std::vector<uint8_t>& image, int x, int y) {
    return testgl::Pixel(image, kWidth, x, kHeight - 1 - y);
  }

  UIRenderer ui_{renderer_};
  GameObject* canvas_ = nullptr;
};

}  // namespace

TEST_F(UIDraw, HalfAlphaImageBlendsOverTheSceneAndHiddenGroupsDrawNothing) {
  const Color half(1.0f, 0.1f, 0.0f, 0.5f);
  Solid("Half", canvas_, {10, 20}, {40, 30}, half);
  GameObject* group = Rect("Group", canvas_, {60, 20}, {40, 30});
  group->AddComponent<CanvasGroup>()->SetAlpha(0);
  Solid("Hidden", group, {0, 0}, {40, 30}, Color::Red());

  const auto image = Render();
  // Inside, at the corners and the middle: the colour half way over the scene.
  for (auto [x, y] : {std::pair{10, 20}, {49, 49}, {30, 35}, {10, 49}, {49, 20}})
    EXPECT_TRUE(Near(At(image, x, y), Over(half), 2)) << x << "," << y;
  // Just outside every edge: the scene.
  for (auto [x, y] : {std::pair{9, 30}, {50, 30}, {30, 19}, {30, 50}})
    EXPECT_TRUE(Near(At(image, x, y), Over(kBackground), 1)) << x << "," << y;
  // The image under an alpha-0 group leaves the scene as it was.
  for (auto [x, y] : {std::pair{60, 20}, {80, 35}, {99, 49}})
    EXPECT_TRUE(Near(At(image, x, y), Over(kBackground), 1)) << x << "," << y;
  EXPECT_EQ(ui_.lastFrameStats().quads, 1);
  EXPECT_EQ(At(image, 30, 35).a, 255) << "the frame stays opaque under the UI";
}

TEST_F(UIDraw, RoundedCornersCutTheCornersAndKeepTheEdgesSolid) {
  Image* card = Solid("Card", canvas_, {10, 10}, {60, 40}, Color::Red());
  card->cornerRadius = 12;
  const auto image = Render();
  // The very corners show the scene; just inside the arcs, along the edges and in the middle: the card.
  for (auto [x, y] : {std::pair{10, 10}, {69, 10}, {10, 49}, {69, 49}, {12, 12}})
    EXPECT_TRUE(Near(At(image, x, y), Over(kBackground), 2)) << x << "," << y;
  for (auto [x, y] : {std::pair{40, 10}, {40, 49}, {10, 30}, {69, 30}, {40, 30}, {16, 16}, {64, 44}})
    EXPECT_TRUE(Near(At(image, x, y), Over(Color::Red()), 2)) << x << "," << y;
  EXPECT_EQ(ui_.lastFrameStats().drawCalls, 1) << "the nine quads share the disc texture";
}

TEST_F(UIDraw, TextShowsItsGlyphsTheRightWayUpInTheTextColour) {
  const Color ink(1.0f, 0.9f, 0.1f, 1);
  GameObject* label = Rect("Label", canvas_, {10, 100}, {100, 60});
  Text* text = label->AddComponent<Text>();
  text->text = "T";
  text->fontSize = 48;
  text->alignment = TextAnchor::MiddleCenter;
  text->SetColor(ink);

  const auto image = Render();
  UIDrawList list;
  Canvas::BuildDrawLists(list);
  ASSERT_EQ(list.items.size(), 1u);
  const UIDrawItem& glyph = list.items[0];
  ASSERT_EQ(glyph.kind, UITextureKind::Glyphs);
  ASSERT_NE(glyph.atlas, nullptr);
  EXPECT_GE(ui_.lastFrameStats().atlasUploads, 1);

  // Every pixel of the glyph quad is the ink over the scene by the atlas
  // coverage of the texel it shows: top texel row at the quad's top.
  const GlyphAtlas& atlas = *glyph.atlas;
  const int x0 = static_cast<int>(glyph.min.x), y0 = static_cast<int>(glyph.min.y);
  const int w = static_cast<int>(glyph.max.x - glyph.min.x), h = static_cast<int>(glyph.max.y - glyph.min.y);
  ASSERT_GT(w, 10);
  ASSERT_GT(h, 10);
  const int cellX = static_cast<int>(std::lround(glyph.uvMin.x * atlas.width()));
  const int cellTop = static_cast<int>(std::lround((1 - glyph.uvMax.y) * atlas.height()));
  int inked = 0, inkedTopHalf = 0, mismatches = 0;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const float coverage = atlas.pixels()[(cellTop + row) * atlas.width() + cellX + col] / 255.0f;
      const glm::u8vec4 seen = At(image, x0 + col, y0 + h - 1 - row);
      if (!Near(seen, Over(Color(ink.r, ink.g, ink.b, coverage)), 2)) ++mismatches;
      if (seen == Over(ink)) {
        ++inked;
        if (row < h / 2) ++inkedTopHalf;
      }
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inked, 40) << "solid glyph pixels in the text colour";
  EXPECT_GT(inkedTopHalf * 2, inked) << "a T carries most of its ink at the top";

  // Changing the text rasterises more glyphs: the atlas moves on and is sent again.
  const uint64_t version = atlas.version();
  text->text = "Quindle";
  Render();
  EXPECT_NE(atlas.version(), version);
  EXPECT_EQ(ui_.lastFrameStats().atlasUploads, 1);
  EXPECT_EQ(ui_.lastFrameStats().quads, 7);
  EXPECT_EQ(ui_.lastFrameStats().drawCalls, 1);
  Render();
  EXPECT_EQ(ui_.lastFrameStats().atlasUploads, 0) << "an unchanged atlas is not sent again";
}

TEST_F(UIDraw, HigherSortingOrderDrawsOnTopThenHierarchyOrder) {
  // Made first but sorted last: its image covers the later canvas's.
  GameObject* top = MakeCanvas("Top", 3);
  top->transform()->SetSiblingIndex(0);
  Solid("Red", top, {20, 20}, {40, 40}, Color::Red());
  Solid("Blue", canvas_, {40, 40}, {40, 40}, Color::Blue());
  Solid("Green", canvas_, {50, 50}, {40, 40}, Color::Green());  // later sibling over Blue

  const auto image = Render();
  EXPECT_TRUE(Near(At(image, 45, 45), Over(Color::Red()))) << "red over blue";
  EXPECT_TRUE(Near(At(image, 55, 55), Over(Color::Red()))) << "red over green";
  EXPECT_TRUE(Near(At(image, 65, 65), Over(Color::Green()))) << "green over blue";
  EXPECT_TRUE(Near(At(image, 45, 75), Over(Color::Blue())));
  EXPECT_EQ(ui_.lastFrameStats().drawCalls, 1) << "flat quads share one call";
}

TEST_F(UIDraw, SpritesSampleTheirTextureUprightAndAMissingOneIsFlat) {
  // 2x2: red top left, green top right, blue bottom left, white bottom right.
  auto texture = std::make_shared<Texture>(2, 2);
  texture->SetPixel(0, 0, Color32(255, 0, 0, 255));
  texture->SetPixel(1, 0, Color32(0, 255, 0, 255));
  texture->SetPixel(0, 1, Color32(0, 0, 255, 255));
  texture->filterMode = FilterMode::Point;
  AssetDatabase::Current().Add("textures/UITestQuarters.png", texture);
  Image* sprite = Solid("Sprite", canvas_, {10, 10}, {40, 40}, Color::White());
  sprite->sprite.texturePath = "textures/UITestQuarters.png";
  Image* cropped = Solid("Cropped", canvas_, {60, 10}, {20, 20}, Color(1, 1, 1, 0.5f));
  cropped->sprite.texturePath = "textures/UITestQuarters.png";
  cropped->sprite.uvRect = {0, 0.5f, 0.5f, 0.5f};  // the red quarter only
  Image* missing = Solid("Missing", canvas_, {10, 60}, {20, 20}, Color::Green());
  missing->sprite.texturePath = "textures/DoesNotExist.png";

  LogCapture log;
  auto image = Render();
  EXPECT_TRUE(Near(At(image, 15, 45), Over(Color::Red())));
  EXPECT_TRUE(Near(At(image, 45, 45), Over(Color::Green())));
  EXPECT_TRUE(Near(At(image, 15, 15), Over(Color::Blue())));
  EXPECT_TRUE(Near(At(image, 45, 15), Over(Color::White())));
  EXPECT_TRUE(Near(At(image, 70, 20), Over(Color(1, 0, 0, 0.5f)), 2));
  EXPECT_TRUE(Near(At(image, 20, 70), Over(Color::Green()))) << "a missing sprite draws flat";
  EXPECT_EQ(ui_.lastFrameStats().missingTextures, 1);
  EXPECT_EQ(ui_.lastFrameStats().drawCalls, 2);
  Render();
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u) << "warned once per path";
}

TEST_F(UIDraw, UiPixelsAreScreenPixelsStretchedOverTheDrawable) {
  // A drawable twice the Screen size: layout in Screen pixels, the picture
  // covering the whole output.
  Screen::SetResolution(kWidth / 2, kHeight / 2);
  Solid("Quad", canvas_, {10, 10}, {20, 20}, Color::Red());
  const auto image = Render();
  EXPECT_TRUE(Near(At(image, 20, 20), Over(Color::Red())));
  EXPECT_TRUE(Near(At(image, 59, 59), Over(Color::Red())));
  EXPECT_TRUE(Near(At(image, 19, 40), Over(kBackground)));
  EXPECT_TRUE(Near(At(image, 60, 40), Over(kBackground)));
}

TEST_F(UIDraw, UninstalledOrWithoutCanvasesTheFrameIsTheScene) {
  Solid("Quad", canvas_, {0, 0}, {kWidth, kHeight}, Color::Red());
  ui_.Uninstall();
  auto image = Render();
  EXPECT_TRUE(Near(At(image, 60, 100), Over(kBackground)));
  ui_.Install();
  canvas_->SetActive(false);
  image = Render();
  EXPECT_TRUE(Near(At(image, 60, 100), Over(kBackground)));
  EXPECT_EQ(ui_.lastFrameStats().quads, 0);
}

// The game's screenshot option draws the UI too: a scene file with a camera
// and a half-transparent image over its background. The fixture provides
// the display (a private Xvfb when there is none).
class UIDrawScreenshot : public testgl::GlTest {};

TEST_F(UIDrawScreenshot, ScreenshotsIncludeTheUi) {
  const testsupport::ScratchFolder dir("quindle-ui-shot");
  const std::string scene = dir / "scene.json";
  const std::string shot = dir / "shot.png";
  {
    std::ofstream f(scene);
    f << R"({"format": 1, "objects": [
      {"name": "Main Camera", "components": [{"type": "Camera", "fields": {
        "clearFlags": "SolidColor", "backgroundColor": [0, 0, 1, 1]}}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"scaleWithScreenSize": false}},
                                        {"type": "RectTransform"}],
       "children": [{"name": "Panel", "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                              "sizeDelta": [40, 40], "anchoredPosition": [10, 10]}},
         {"type": "Image", "fields": {"color": [1, 0, 0, 0.5]}}]}]}]})";
  }
  const ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene-file", scene, "--window", "90x160",
                                                    "--screenshot", shot, "--at", "0", "--prefs", dir / "prefs.json"});
  ASSERT_EQ(r.status, 0) << r.output;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(gl::ReadPng(shot, w, h, rgba, &error)) << error;
  ASSERT_EQ(w, 90);
  ASSERT_EQ(h, 160);
  EXPECT_TRUE(Near(testgl::Pixel(rgba, w, 30, h - 1 - 30), ToBytes({0.5f, 0, 0.5f, 1}), 2)) << "the panel, half over the sky";
  EXPECT_TRUE(Near(testgl::Pixel(rgba, w, 70, h - 1 - 30), ToBytes({0, 0, 1, 1}), 1)) << "beside it, the background";
}

// The screen fade goes over the whole frame, the UI included: scene and
// image alike are blended half way to the colour.
TEST_F(UIDraw, TheScreenCoverBlendsTheSceneAndTheUiAlike) {
  const Color blue(0.1f, 0.2f, 0.9f, 1);
  Solid("Button", canvas_, {10, 20}, {40, 30}, blue);
  RenderSettings::SetScreenCover(Color::White(), 0.5f);
  const auto image = Render();
  auto half = [](const Color& c) { return Over(Color(0.5f + c.r / 2, 0.5f + c.g / 2, 0.5f + c.b / 2, 1)); };
  EXPECT_TRUE(Near(At(image, 30, 35), half(blue), 2));
  EXPECT_TRUE(Near(At(image, 80, 35), half(kBackground), 2));
  RenderSettings::SetScreenCover(Color::White(), 0);
  EXPECT_TRUE(Near(At(Render(), 30, 35), Over(blue), 1)) << "uncovered, the UI is as it was";
}
