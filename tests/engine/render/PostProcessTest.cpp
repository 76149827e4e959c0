// Post-processing on a small scene read back pixel by pixel: bloom spills
// light only from what is above its threshold, the edge filter softens
// stair-stepped edges and leaves flat areas alone, and the layer costs
// nothing when it has nothing to do.
#include <gtest/gtest.h>

#include "GlTestContext.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {

constexpr int kWidth = 120, kHeight = 160;

// A camera at (0, 0, -10) looking along +Z, clearing to black, with a
// post-processing layer; two unlit squares side by side: bright white on the
// left, mid grey on the right.
class PostProcessScene : public testgl::RenderTest {
 protected:
  PostProcessScene() : RenderTest(kWidth, kHeight, 1) {}
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform()->SetPosition({0, 0, -10});
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographic = true;
    camera_->orthographicSize = 4;
    camera_->clearFlags = CameraClearFlags::SolidColor;
    camera_->backgroundColor = Color::Black();
    layer_ = cam->AddComponent<PostProcessLayer>();
    layer_->antialiasingMode = LayerAntiAliasing::None;

    Square({-1.5f, 0, 0}, Color::White());
    Square({1.5f, 0, 0}, Color(0.5f, 0.5f, 0.5f, 1));
    profile_ = std::make_shared<PostProcessProfile>();
    volume_ = GameObject::Create("Volume")->AddComponent<PostProcessVolume>();
    volume_->sharedProfile = profile_;
  }
  MeshRenderer* Square(Vector3 at, const Color& c, float size = 1, float turn = 0) {
    GameObject* go = GameObject::Create("Square");
    go->transform()->SetPosition(at);
    go->transform()->SetEulerAngles({0, 0, turn});
    go->transform()->SetLocalScale({size, size, 1});
    go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Quad"));
    auto* r = go->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>(Shader::Find("Quindle/Unlit"));
    m->SetColor("_Color", c);
    r->SetSharedMaterial(m);
    return r;
  }
  glm::u8vec4 At(const std::vector<uint8_t>& image, const Vector3& world) const {
    return PixelOf(image, *camera_, world);
  }

  Camera* camera_ = nullptr;
  PostProcessLayer* layer_ = nullptr;
  PostProcessVolume* volume_ = nullptr;
  std::shared_ptr<PostProcessProfile> profile_;
};

}  // namespace

// With the threshold between the two squares, only the white one spills
// light: black pixels beside it turn grey, beside the grey square they stay
// black, and the grey square itself keeps its colour.
TEST_F(PostProcessScene, BloomBrightensOnlyAboveItsThreshold) {
  const auto plain = Render();
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 0) << "bloom at 0 intensity: the layer is skipped";
  profile_->bloom.intensity = 2;
  profile_->bloom.threshold = 0.6f;
  profile_->bloom.softKnee = 0;
  const auto bloomed = Render();
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 1);

  const Vector3 besideWhite(-0.75f, 0, 0), besideGrey(2.25f, 0, 0), farAway(0, 3, 0);
  EXPECT_EQ(At(plain, besideWhite), glm::u8vec4(0, 0, 0, 255));
  EXPECT_GT(At(bloomed, besideWhite).r, 12) << "glow next to the bright square";
  EXPECT_LE(At(bloomed, besideGrey).r, 1) << "nothing next to the grey one";
  EXPECT_TRUE(testgl::Near(At(bloomed, Vector3(1.5f, 0, 0)), At(plain, Vector3(1.5f, 0, 0)), 1));
  EXPECT_LE(At(bloomed, farAway).r, 1);

  // Intensity scales the glow; a threshold above everything removes it.
  profile_->bloom.intensity = 4;
  EXPECT_GT(At(Render(), besideWhite).r, At(bloomed, besideWhite).r);
  profile_->bloom.threshold = 1.5f;
  EXPECT_LE(At(Render(), besideWhite).r, 1);
}

// The chain's way up takes the tent from four filtered taps at a diffusion of
// 1 and from nine otherwise: a hair's difference in diffusion must not show.
TEST_F(PostProcessScene, TentOfFourTapsMatchesTheTentOfNine) {
  profile_->bloom.intensity = 4;
  profile_->bloom.threshold = 0.6f;
  profile_->bloom.softKnee = 0;
  profile_->bloom.diffusion = 1;
  const auto four = Render();
  profile_->bloom.diffusion = 1.0001f;
  const auto nine = Render();
  ASSERT_EQ(four.size(), nine.size());
  int worst = 0, glowing = 0;
  for (size_t i = 0; i < four.size(); i += 4) {
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(four[i + c] - nine[i + c]));
    glowing += nine[i] > 12 && nine[i] < 200;
  }
  EXPECT_LE(worst, 2);
  EXPECT_GT(glowing, 100) << "the glow spreads over many pixels";
}

// The global switch and a disabled volume both turn the effect off.
TEST_F(PostProcessScene, SwitchAndVolumeTurnBloomOff) {
  profile_->bloom.intensity = 2;
  profile_->bloom.threshold = 0.5f;
  const Vector3 beside(-0.75f, 0, 0);
  ASSERT_GT(At(Render(), beside).r, 12);
  QualitySettings::SetPostProcessingEnabled(false);
  EXPECT_LE(At(Render(), beside).r, 1);
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 0);
  QualitySettings::SetPostProcessingEnabled(true);
  volume_->set_enabled(false);
  EXPECT_LE(At(Render(), beside).r, 1);
}

// Bloom and an overlay in one frame: the overlay blends over the bloomed
// picture exactly as over a plain one (the two are folded into one small
// image before the full-size pass, on a chain of two levels and of one).
TEST_F(PostProcessScene, OverlayBlendsOverTheBloomedPicture) {
  profile_->bloom.intensity = 2;
  profile_->bloom.threshold = 0.6f;
  profile_->bloom.softKnee = 0;
  // Green at half coverage everywhere (the map holds colour x coverage).
  auto map = std::make_shared<RenderTexture>(kWidth / 4, kHeight / 4, 0);
  Graphics::ClearRenderTarget(map.get(), Color(0, 0.5f, 0, 0.5f));
  RenderTexture small(40, 60, 0);  // a chain of one level
  for (RenderTexture* target : {static_cast<RenderTexture*>(nullptr), &small}) {
    camera_->targetTexture = target;
    auto frame = [&](bool overlay) {
      if (overlay) layer_->SetOverlay({map, Color::White(), 1, 1});
      renderer_.RenderFrame();
      return target ? renderer_.ReadPixels(*target) : renderer_.ReadFrame();
    };
    const auto bloomed = frame(false);
    const auto both = frame(true);
    EXPECT_TRUE(layer_->drawnOverlay());
    ASSERT_EQ(bloomed.size(), both.size());
    int worst = 0, glowing = 0;
    for (size_t i = 0; i < both.size(); i += 4) {
      if (bloomed[i] > 250) continue;  // the white square: above 1 before the blend, clipped after
      const int want[3] = {bloomed[i] / 2, (bloomed[i + 1] + 255) / 2, bloomed[i + 2] / 2};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(both[i + c] - want[c]));
      glowing += bloomed[i] > 12 && bloomed[i] < 200;
    }
    EXPECT_LE(worst, 2) << (target ? "one level" : "two levels");
    EXPECT_GT(glowing, 10) << "the bloom shows beside the white square";
  }
  camera_->targetTexture = nullptr;
}

namespace {
// Pixels neither background nor square colour.
int Blended(const std::vector<uint8_t>& image) {
  int n = 0;
  for (size_t i = 0; i < image.size(); i += 4) {
    const int r = image[i];
    if (r > 12 && r < 243) ++n;
  }
  return n;
}
}  // namespace

// A square turned by 20 degrees: without anti-aliasing its edges are two
// colours only; the edge filter blends the stair steps, and a flat area
// stays exactly as it was.
TEST_F(PostProcessScene, EdgeFilterSmoothsEdgesAndLeavesFlatAreasAlone) {
  for (auto* r : Runtime::Current()->scenes().FindObjectsOfType<MeshRenderer>()) r->gameObject()->SetActive(false);
  Square({0, 0, 0}, Color::White(), 3, 20);
  const auto hard = Render();
  layer_->antialiasingMode = LayerAntiAliasing::Fxaa;
  const auto soft = Render();
  EXPECT_LT(Blended(hard), 5) << "no anti-aliasing: hard edges";
  EXPECT_GT(Blended(soft), 60) << "the edge filter blends along the edges";
  EXPECT_EQ(At(soft, Vector3(0)), glm::u8vec4(255, 255, 255, 255));
  EXPECT_EQ(At(soft, Vector3(0, 3.5f, 0)), glm::u8vec4(0, 0, 0, 255));
  // The quality level decides when the layer is left to it: only Medium
  // filters (High has four samples per pixel instead, Low nothing).
  layer_->antialiasingMode = LayerAntiAliasing::FromQuality;
  for (auto [level, filtered] : {std::pair{QualityLevel::Low, false}, std::pair{QualityLevel::Medium, true},
                                 std::pair{QualityLevel::High, false}}) {
    QualitySettings::SetLevel(level);
    EXPECT_EQ(Blended(Render()) > 60, filtered) << QualitySettings::LevelName(level);
  }
}

// With four samples per pixel the layer reads the samples themselves (the
// picture is never resolved on its own): its edges stay as smooth as the
// plain multisampled picture's, and the bloom is what it is with one sample.
TEST_F(PostProcessScene, MultisampledPictureKeepsItsEdgesAndItsBloom) {
  Square({0, 2.5f, 0}, Color::White(), 1.5f, 20);  // turned: stair-stepped edges
  profile_->bloom.intensity = 2;
  profile_->bloom.threshold = 0.6f;
  profile_->bloom.softKnee = 0;
  const Vector3 besideWhite(-0.75f, 0, 0);
  const auto bloomedOneSample = Render();

  // 8 asks for more samples than some drivers give (llvmpipe gives 4): the
  // layer's average must hold to the samples the picture has.
  for (int samples : {4, 8}) {
    renderer_.SetMsaaSamples(samples);
    profile_->bloom.threshold = 1.5f;  // the layer runs, the bloom adds nothing
    const auto throughLayer = Render();
    ASSERT_EQ(renderer_.lastFrameStats().imagePasses, 1);
    layer_->set_enabled(false);
    const auto plain = Render();
    layer_->set_enabled(true);
    int worst = 0;
    for (size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::abs(plain[i] - throughLayer[i]));
    EXPECT_LE(worst, 1) << samples << " samples";
    EXPECT_GT(Blended(throughLayer), 20) << "the samples are averaged, not one of them taken";
  }

  renderer_.SetMsaaSamples(4);
  profile_->bloom.threshold = 0.6f;
  EXPECT_TRUE(testgl::Near(At(Render(), besideWhite), At(bloomedOneSample, besideWhite), 3));
  renderer_.SetMsaaSamples(1);
}

TEST(PostProcessLayerTest, ChainStartsAtAQuarterAndStopsBeforeASideDropsBelowEightPixels) {
  EXPECT_EQ(PostProcessLayer::ChainLength(540, 960, 8), 5);  // 135 x 240 .. 8 x 15
  EXPECT_EQ(PostProcessLayer::ChainLength(540, 960, 4), 4);
  EXPECT_EQ(PostProcessLayer::ChainLength(120, 160, 6), 2);  // 30 x 40, 15 x 20
  EXPECT_EQ(PostProcessLayer::ChainLength(31, 60, 6), 0);
}
