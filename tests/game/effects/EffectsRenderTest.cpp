// The effects on screen, read back pixel by pixel: the highlight glows in the
// complementary hue around its object and nowhere else (on its own pass and
// riding in the post-processing layer's pass), and a mirror floor shows the
// room reflected in it.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/render/GlTestContext.h"
#include "game/effects/HighlightCommandBuffer.h"
#include "game/effects/MirrorReflection.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

namespace {

constexpr int kWidth = 120, kHeight = 160;

class EffectsRender : public testgl::GlTest {
 protected:
  void SetUp() override {
    testgl::GlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    EngineServices::Install(rt_);
    Screen::SetResolution(kWidth, kHeight);
    renderer_.SetOutputSize(kWidth, kHeight);
    renderer_.SetMsaaSamples(1);
    ASSERT_EQ(renderer_.Initialize(), "");
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform()->SetPosition({0, 0, -10});
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographic = true;
    camera_->orthographicSize = 4;
    camera_->clearFlags = CameraClearFlags::SolidColor;
    camera_->backgroundColor = Color(0.3f, 0.3f, 0.3f, 1);
  }
  MeshRenderer* Box(const char* name, Vector3 at, Vector3 scale, const Color& c, const char* shader = "Quindle/Unlit") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
    auto* r = go->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>(Shader::Find(shader));
    m->SetColor("_Color", c);
    m->SetColor("_ColorShadow", c);
    r->SetSharedMaterial(m);
    return r;
  }
  std::vector<uint8_t> Frame() {
    rt_.Step(1 / 60.f);
    renderer_.RenderFrame();
    return renderer_.ReadFrame();
  }
  glm::u8vec4 At(const std::vector<uint8_t>& image, const Vector3& world) const {
    const Vector3 s = camera_->WorldToScreenPoint(world);
    return testgl::Pixel(image, kWidth, static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
  }
  // A red box glowing: the highlight in the scene, the box's batch shown and
  // run to the top of its fade.
  void GlowingRedBox() {
    GameObject* fx = GameObject::Create("Effects");
    highlight_ = fx->AddComponent<HighlightCommandBuffer>();
    highlight_->highlightFullscreenMaterial = std::make_shared<Material>(Shader::Find("Quindle/Highlight"));
    highlight_->blurMaterial = std::make_shared<Material>(Shader::Find("Quindle/HighlightBlur"));
    box_ = Box("Red", {0, 0, 0}, {2, 2, 2}, Color(0.9f, 0.1f, 0.1f, 1));
    Frame();
    highlight_->ShowDissolveEffect({box_}, false);
    for (int i = 0; i < 30; ++i) Frame();  // 0.5 s: full glow
  }
  void ExpectGlowAroundTheBoxOnly(const std::vector<uint8_t>& image) {
    const glm::u8vec4 beside = At(image, {1.2f, 0, 0});  // just right of the box's edge at x = 1
    EXPECT_GT(beside.g, 90) << "cyan: the complement of red";
    EXPECT_GT(beside.b, 90);
    EXPECT_LT(beside.r, beside.g);
    EXPECT_TRUE(testgl::Near(At(image, {0, 0, 0}), testgl::ToBytes({0.9f, 0.1f, 0.1f, 1}), 2)) << "not over the box";
    EXPECT_TRUE(testgl::Near(At(image, {3, 3, 0}), testgl::ToBytes({0.3f, 0.3f, 0.3f, 1}), 1)) << "nothing far away";
  }

  Runtime rt_;
  ForwardRenderer renderer_;
  Camera* camera_ = nullptr;
  HighlightCommandBuffer* highlight_ = nullptr;
  MeshRenderer* box_ = nullptr;
};

}  // namespace

TEST_F(EffectsRender, HighlightGlowsInTheComplementaryHueAroundItsObjectOnly) {
  GlowingRedBox();
  const auto image = Frame();
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 1);
  ExpectGlowAroundTheBoxOnly(image);
  // Once the batch has gone, no pass and no glow.
  for (int i = 0; i < 70; ++i) Frame();
  const auto after = Frame();
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 0);
  EXPECT_TRUE(testgl::Near(At(after, {1.2f, 0, 0}), testgl::ToBytes({0.3f, 0.3f, 0.3f, 1}), 1));
}

// With a post-processing layer on the camera the glow rides in the layer's
// one pass, and looks the same.
TEST_F(EffectsRender, HighlightRidesInTheLayersPass) {
  camera_->gameObject()->AddComponent<PostProcessLayer>()->antialiasingMode = LayerAntiAliasing::None;
  GlowingRedBox();
  const auto image = Frame();
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 1) << "one pass for both";
  ExpectGlowAroundTheBoxOnly(image);
}

// A half-covered screen fade after the layer rides in the layer's pass too
// (still one pass) and blends the glowing picture as its own pass would; a
// fade placed before the layer keeps its own pass, in its own place.
// With the post-processing layer the fade still adds no pass of its own and
// leaves the layer's picture alone: it is laid over the finished frame.
TEST_F(EffectsRender, AFadeAddsNoPassToTheLayers) {
  camera_->gameObject()->AddComponent<PostProcessLayer>()->antialiasingMode = LayerAntiAliasing::None;
  auto* fade = camera_->gameObject()->AddComponent<ScreenColorTransition>();
  fade->shader = Shader::Find("Quindle/ScreenTransition");
  fade->material = std::make_shared<Material>(fade->shader);
  fade->color = Color::White();
  fade->set_enabled(false);
  GlowingRedBox();
  renderer_.RenderFrame();
  const auto clear = renderer_.ReadFrame();
  const int passes = renderer_.lastFrameStats().imagePasses;
  fade->alpha = 0.5f;
  fade->set_enabled(true);
  renderer_.RenderFrame();  // the same moment of the glow, with the fade on
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, passes);
  EXPECT_EQ(renderer_.ReadFrame(), clear);
}

// A camera looking down at a mirror floor with a green box standing on it:
// below the box, in the floor, its reflection shows green; beside it the
// floor shows its own colour mixed with the reflected background.
TEST_F(EffectsRender, MirrorFloorShowsTheReflectedRoom) {
  camera_->orthographic = false;
  camera_->fieldOfView = 60;
  camera_->transform()->SetPosition({0, 3, -6});
  camera_->transform()->SetEulerAngles({30, 0, 0});
  MeshRenderer* floor = Box("Floor", {0, -0.05f, 0}, {12, 0.1f, 12}, Color(0.2f, 0.2f, 0.8f, 1), "Quindle/Mirror");
  floor->sharedMaterial()->SetFloat("_Reflectivity", 1);
  floor->gameObject()->SetLayer(MirrorReflection::kHiddenLayer);
  auto* mirror = floor->gameObject()->AddComponent<MirrorReflection>();
  mirror->m_ClipPlaneOffset = 0.05f;
  MeshRenderer* box = Box("Green", {0, 1, 0}, {1, 1, 1}, Color(0.1f, 0.9f, 0.1f, 1));
  const auto image = Frame();
  EXPECT_EQ(renderer_.lastFrameStats().cameras, 2) << "the reflection camera drew";
  // The box's reflection: mirrored at y = 0, its image below the floor line.
  const glm::u8vec4 reflected = At(image, {0, -0.8f, 0});
  EXPECT_GT(reflected.g, 150) << "green in the floor";
  EXPECT_LT(reflected.r, 90);
  const glm::u8vec4 beside = At(image, {3, -0.8f, 0});
  EXPECT_LT(beside.g, 120) << "the reflected background beside it";
  // While nothing moves the reflection drawn last is kept, and the floor
  // shows the same; once the box moves, its reflection follows it.
  EXPECT_EQ(Frame(), image);
  EXPECT_EQ(renderer_.lastFrameStats().picturesKept, 1);
  box->transform()->SetPosition({3, 1, 0});
  const auto moved = Frame();
  EXPECT_EQ(renderer_.lastFrameStats().picturesKept, 0);
  EXPECT_LT(At(moved, {0, -0.8f, 0}).g, 120) << "no longer under the old place";
  EXPECT_GT(At(moved, {3, -0.8f, 0}).g, 150) << "under the new one";
  box->transform()->SetPosition({0, 1, 0});
  EXPECT_EQ(Frame(), image);
  // Without the mirror the floor is its flat colour under the box.
  mirror->set_enabled(false);
  floor->sharedMaterial()->SetFloat("_Reflectivity", 0);
  const auto plain = Frame();
  EXPECT_LT(At(plain, {0, -0.8f, 0}).g, 100);
}
