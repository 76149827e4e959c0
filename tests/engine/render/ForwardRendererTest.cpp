// The forward renderer on a small room built here, read back pixel by pixel;
// and the game's screenshot option end to end.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "GlTestContext.h"
#include "e2e/E2eSupport.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/Png.h"
#include "engine/render/gl/Readback.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "support/ScratchFolder.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;
using testgl::Near;
using testgl::ToBytes;

namespace {

constexpr int kWidth = 90, kHeight = 160;  // portrait, as the game
const Color kSkyBottom(0.1f, 0.2f, 0.8f, 1);
const Color kSkyTop(0.9f, 0.8f, 0.1f, 1);
const Color kWall(0.93f, 0.45f, 0.38f, 1);
const Color kWallShadow(0.74f, 0.33f, 0.29f, 1);
const Color kGreen(0, 1, 0, 1);
const Color kMagenta(1, 0, 1, 1);

glm::vec4 V(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The sky from kSkyBottom to kSkyTop, and a camera at (0, 0, -10) looking
// along +Z.
Camera* SkyAndCamera() {
  auto sky = std::make_shared<Material>(Shader::Find("Quindle/Sky"));
  sky->SetColor("_Color1", kSkyBottom);
  sky->SetColor("_Color2", kSkyTop);
  RenderSettings::SetSkybox(sky);
  GameObject* camObject = GameObject::Create("Main Camera");
  camObject->transform()->SetPosition({0, 0, -10});
  return camObject->AddComponent<Camera>();
}
glm::u8vec4 Opaque(const Color& c) { return ToBytes(glm::vec4(c.r, c.g, c.b, 1)); }

// A camera at (0, 0, -10) looking along +Z at a wall; a green cube behind the
// camera; a small black cube around the camera (seen only from inside); two
// quads above the wall, one facing the camera and one turned away.
class RenderScene : public testgl::RenderTest {
 protected:
  RenderScene() : RenderTest(kWidth, kHeight) {}
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;

    camera_ = SkyAndCamera();

    wall_ = Cube("Wall", {0, 0, 0}, {3, 3, 1}, Flat(kWall, kWallShadow));
    Cube("Behind", {0, 0, -20}, {5, 5, 5}, Flat(kGreen, kGreen));
    Cube("AroundCamera", {0, 0, -10}, {2, 2, 2}, Flat(Color::Black(), Color::Black()));
    Quad("Facing", {-2, 3, 0}, {0, 0, 0}, Unlit(kMagenta));
    Quad("TurnedAway", {2, 3, 0}, {0, 180, 0}, Unlit(kMagenta));
  }

  static std::shared_ptr<Material> Flat(const Color& lit, const Color& shadow) {
    auto m = std::make_shared<Material>(Shader::Find("Quindle/Flat"));
    m->SetColor("_Color", lit);
    m->SetColor("_ColorShadow", shadow);
    return m;
  }
  static std::shared_ptr<Material> Unlit(const Color& c) {
    auto m = std::make_shared<Material>(Shader::Find("Quindle/Unlit"));
    m->SetColor("_Color", c);
    return m;
  }
  MeshRenderer* Object(const char* name, const char* mesh, Vector3 at, Vector3 euler, Vector3 scale,
                       std::shared_ptr<Material> material) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetEulerAngles(euler);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>(mesh));
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
  }
  MeshRenderer* Cube(const char* name, Vector3 at, Vector3 scale, std::shared_ptr<Material> m) {
    return Object(name, "builtin:Cube", at, {0, 0, 0}, scale, std::move(m));
  }
  MeshRenderer* Quad(const char* name, Vector3 at, Vector3 euler, std::shared_ptr<Material> m) {
    return Object(name, "builtin:Quad", at, euler, {1.2f, 1.2f, 1.2f}, std::move(m));
  }

  // A particle system at (0, 0, -3) that emits nothing of itself.
  static ParticleSystem* Sparks() {
    GameObject* go = GameObject::Create("Sparks");
    go->transform()->SetPosition({0, 0, -3});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    go->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(
        std::make_shared<Material>(Shader::Find("Quindle/Particle")));
    return ps;
  }
  // One still particle of size 1 where the system stands.
  static std::vector<Particle> OneSpark() {
    Particle p;
    p.startSize = 1;
    p.startColor = Color32(200, 30, 40, 255);
    p.remainingLifetime = p.startLifetime = 10;
    return {p};
  }

  // The pixel a world point lands on (rows top first in the image).
  glm::u8vec4 At(const std::vector<uint8_t>& image, const Vector3& world) const {
    return PixelOf(image, *camera_, world);
  }
  static glm::u8vec4 PixelXY(const std::vector<uint8_t>& image, int x, int row) {
    return testgl::Pixel(image, kWidth, x, row);
  }
  // What the sky shader gives for the pixel at column x, image row `row`.
  glm::u8vec4 SkyAt(int x, int row) const {
    const Ray ray = camera_->ScreenPointToRay(Vector3(x + 0.5f, kHeight - row - 0.5f, 0));
    const float t = std::clamp(ray.direction.y * 0.5f + 0.5f, 0.0f, 1.0f);
    return ToBytes(glm::mix(V(kSkyBottom), V(kSkyTop), t));
  }

  Camera* camera_ = nullptr;
  MeshRenderer* wall_ = nullptr;
};

}  // namespace

TEST_F(RenderScene, DrawsSkyGradientWallColourAndOnlyFrontFacesInFront) {
  const auto image = Render();
  ASSERT_EQ(image.size(), size_t(kWidth * kHeight * 4));
  std::set<uint32_t> colours;
  for (size_t i = 0; i < image.size(); i += 4) colours.insert(image[i] | image[i + 1] << 8 | image[i + 2] << 16);
  EXPECT_GT(colours.size(), 20u) << "the picture is not blank";

  // The sky runs from _Color1 at the bottom to _Color2 at the top (column 2
  // has nothing in front of the sky).
  for (int row : {0, 40, 80, 120, kHeight - 1}) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_TRUE(Near(PixelXY(image, 2, row), SkyAt(2, row), 2));
  }
  EXPECT_LT(PixelXY(image, 2, 0).z, PixelXY(image, 2, kHeight - 1).z) << "blue (_Color1) grows downwards";

  // The wall's face towards the camera is lit and shows its material colour
  // exactly; the black cube around the camera is seen from inside, where its
  // faces turn their backs, and the green cube behind the camera is not drawn.
  EXPECT_TRUE(Near(At(image, {0, 0, -0.5f}), Opaque(kWall), 0));
  EXPECT_TRUE(Near(At(image, {0.8f, -1.0f, -0.5f}), Opaque(kWall), 0));
  int green = 0;
  for (size_t i = 0; i < image.size(); i += 4) green += image[i] == 0 && image[i + 1] == 255 && image[i + 2] == 0;
  EXPECT_EQ(green, 0);

  // The quad facing the camera shows; the one turned away is culled.
  EXPECT_TRUE(Near(At(image, {-2, 3, 0}), Opaque(kMagenta), 0));
  const Vector3 away = camera_->WorldToScreenPoint({2, 3, 0});
  const int x = static_cast<int>(away.x), row = kHeight - 1 - static_cast<int>(away.y);
  EXPECT_TRUE(Near(PixelXY(image, x, row), SkyAt(x, row), 2));
}

// A surface's program leaves out the code its values make do nothing (the
// shader's switches); as soon as a value asks for it, the code is back,
// whether the value comes from the material or from the render settings.
TEST_F(RenderScene, SurfacesDrawEveryEffectTheirValuesAskFor) {
  auto wallPixelsNotPlain = [&] {
    const auto image = Render();
    int other = 0;
    for (float x = -1.2f; x <= 1.2f; x += 0.1f)
      for (float y = -1.2f; y <= 1.2f; y += 0.1f) other += !Near(At(image, {x, y, -0.5f}), Opaque(kWall), 0);
    return other;
  };
  Material& wall = *wall_->sharedMaterial();
  EXPECT_EQ(wallPixelsNotPlain(), 0) << "at rest";
  struct Case {
    const char* what;
    std::function<void(bool)> set;  // on, or back to rest
  };
  const Case cases[] = {
      {"half visible", [&](bool on) { wall.SetFloat("_GeometryVisibility", on ? 0.5f : 1.0f); }},
      {"a colour spreading",
       [&](bool on) {
         wall.SetColor("_ColorTransition", kMagenta);
         wall.SetVector("_TransitionWorldPos", Vector4(0, 0, -0.5f, 0));
         wall.SetFloat("_TransitionRadius", on ? 0.8f : 0.0f);
       }},
      {"the blend cue",
       [&](bool on) {
         // A box inside the wall: its outline crosses the face seen.
         wall.SetFloat("_BlendCue", 1);
         wall.SetVector("_BlendCueBoxMin", Vector4(-0.2f, -0.2f, -0.5f, 0));
         wall.SetVector("_BlendCueBoxMax", Vector4(0.2f, 0.2f, 0.5f, 0));
         wall.SetFloat("_BlendCueStrength", on ? 1.0f : 0.0f);
       }},
      {"the colour assist (a global)",
       [&](bool on) {
         RenderSettings::SetGlobalVector("u_ColourAssist0", Vector4(kWall.r, kWall.g, kWall.b, 5));  // bars
         RenderSettings::SetGlobalFloat("u_ColourAssist", on ? 1.0f : 0.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(true);
    EXPECT_GT(wallPixelsNotPlain(), 20);
    c.set(false);
    EXPECT_EQ(wallPixelsNotPlain(), 0);
  }
}

TEST_F(RenderScene, FacesTurnedFromTheLightShowTheShadowColour) {
  // Seen from below, the wall's bottom face is in shadow.
  camera_->transform()->SetPosition({0, -8, 0});
  camera_->transform()->SetEulerAngles({-90, 0, 0});
  const auto image = Render();
  EXPECT_TRUE(Near(At(image, {0, -0.5f * 3, 0}), Opaque(kWallShadow), 0));
}

// The screen fade is no pass over the camera's image: it is drawn over the
// finished frame, UI included (UIRendererTest), at the coverage the
// transition keeps in the screen cover.
TEST_F(RenderScene, ScreenTransitionRunsNoImagePassAndKeepsTheScreenCover) {
  auto* fade = camera_->gameObject()->AddComponent<ScreenColorTransition>();
  fade->shader = Shader::Find("Quindle/ScreenTransition");
  ASSERT_NE(fade->shader, nullptr);
  fade->material = std::make_shared<Material>(fade->shader);
  fade->color = Color::White();
  fade->alpha = 0.5f;
  fade->delta = 0;
  fade->set_enabled(true);
  fade->Update();
  const auto image = Render();
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 0);
  EXPECT_TRUE(Near(At(image, {0, 0, -0.5f}), Opaque(kWall), 0)) << "the camera's picture itself is not faded";
  EXPECT_FLOAT_EQ(RenderSettings::screenCover(), 0.5f);
  EXPECT_EQ(RenderSettings::screenCoverColor(), Color::White());
  fade->set_enabled(false);
  EXPECT_FLOAT_EQ(RenderSettings::screenCover(), 0) << "disabled, the fade covers nothing";
}

TEST_F(RenderScene, CommandBufferAfterOpaqueDrawsARendererIntoItsOwnTargets) {
  const Color yellow(1, 0.9f, 0, 1);
  auto map = std::make_shared<RenderTexture>(kWidth, kHeight, 0);
  auto buffer = std::make_shared<CommandBuffer>("test");
  buffer->GetTemporaryRT("_ColorRender", kWidth, kHeight);
  buffer->SetRenderTarget("_ColorRender");
  buffer->ClearRenderTarget(false, true, Color::Clear());
  buffer->DrawRenderer(wall_, Unlit(yellow));
  buffer->Blit("_ColorRender", map);
  buffer->ReleaseTemporaryRT("_ColorRender");
  camera_->AddCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);

  const auto image = Render();
  EXPECT_EQ(renderer_.lastFrameStats().commandBuffers, 1);
  // The camera's picture is untouched...
  EXPECT_TRUE(Near(At(image, {0, 0, -0.5f}), Opaque(kWall), 0));
  // ...and the map holds the wall in flat yellow on transparent black.
  const auto pixels = renderer_.ReadPixels(*map);
  EXPECT_TRUE(Near(At(pixels, {0, 0, -0.5f}), Opaque(yellow), 0));
  EXPECT_TRUE(Near(PixelXY(pixels, 2, 2), glm::u8vec4(0, 0, 0, 0), 0));

  camera_->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, buffer.get());
  Render();
  EXPECT_EQ(renderer_.lastFrameStats().commandBuffers, 0);
}

TEST_F(RenderScene, ParticlesDrawAsCameraFacingSquaresInTheirColour) {
  Sparks()->SetParticles(OneSpark());
  const auto image = Render();
  EXPECT_TRUE(Near(At(image, {0, 0, -3}), glm::u8vec4(200, 30, 40, 255), 1));
  // The corner of the square is soft: the wall shows through.
  EXPECT_TRUE(Near(At(image, {0.49f, 0.49f, -3}), Opaque(kWall), 0));
}

TEST_F(RenderScene, MeshChangesAndVertexStreamsReachTheScreen) {
  const auto before = Render();
  const Vector3 edge(1.2f, 0, -0.5f);
  EXPECT_TRUE(Near(At(before, edge), Opaque(kWall), 0));

  // Shrink this wall's own mesh: the GPU copy follows its version.
  std::shared_ptr<Mesh> mesh = wall_->gameObject()->GetComponent<MeshFilter>()->mesh();
  std::vector<Vector3> v = mesh->vertices();
  for (Vector3& p : v) p *= 0.5f;
  mesh->SetVertices(v);
  const auto after = Render();
  EXPECT_FALSE(Near(At(after, edge), Opaque(kWall), 0));
  EXPECT_TRUE(Near(At(after, {0, 0, -0.25f}), Opaque(kWall), 0));

  // An additional vertex stream's colours replace the mesh's.
  auto stream = std::make_shared<Mesh>("stream");
  stream->SetVertices(v);
  stream->SetColors32(std::vector<Color32>(v.size(), Color32(128, 255, 255, 255)));
  wall_->additionalVertexStreams = stream;
  const auto tinted = Render();
  EXPECT_TRUE(Near(At(tinted, {0, 0, -0.25f}), ToBytes(V(kWall) * glm::vec4(128 / 255.0f, 1, 1, 1)), 1));
}

// An image pass that copies its source unchanged.
class CopyPass : public Component {
 public:
  QUINDLE_COMPONENT(CopyPass)
  bool OnRenderImage(RenderTexture* source, RenderTexture* destination) override {
    Graphics::Blit(source, destination);
    return true;
  }
  bool WillRenderImage() const override { return true; }
};

TEST_F(RenderScene, TheOutputHoldsTheSamePictureWithAndWithoutAnImagePass) {
  // Without image passes the multisampled image resolves straight into the
  // output; through a pass it is resolved, drawn and copied. Edges included,
  // both give the same pixels.
  wall_->transform()->SetEulerAngles({0, 0, 30});
  const auto direct = Render();
  camera_->gameObject()->AddComponent<CopyPass>();
  const auto copied = Render();
  ASSERT_EQ(direct.size(), copied.size());
  int differing = 0;
  for (size_t i = 0; i < direct.size(); ++i) differing += std::abs(int(direct[i]) - int(copied[i])) > 1;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 1);
}

// An image pass that says ahead whether it will draw (WillRenderImage), and
// draws, half way to white, or skips.
class TintPass : public Component {
 public:
  QUINDLE_COMPONENT(TintPass)
  bool says = true, draws = true;
  bool OnRenderImage(RenderTexture* source, RenderTexture* destination) override {
    if (!draws) return false;
    Material tint(Shader::Find("Quindle/ScreenTransition"));
    tint.SetColor("_Color", Color::White());
    tint.SetFloat("_Alpha", 0.5f);
    Graphics::Blit(source, destination, tint, 0);
    return true;
  }
  bool WillRenderImage() const override { return says; }
};

TEST_F(RenderScene, TheLastPassThatWillDrawWritesTheOutputItself) {
  wall_->transform()->SetEulerAngles({0, 0, 30});
  camera_->gameObject()->AddComponent<CopyPass>();
  const auto alone = Render();
  const int drawsAlone = renderer_.lastFrameStats().drawCalls;
  // A pass after it that skips (as a glow the layer's pass took over): the
  // same picture, and no copy at the end.
  auto* after = camera_->gameObject()->AddComponent<TintPass>();
  after->says = after->draws = false;
  EXPECT_EQ(Render(), alone);
  EXPECT_EQ(renderer_.lastFrameStats().drawCalls, drawsAlone);
  after->says = after->draws = true;
  const auto tinted = Render();
  const int drawsTinted = renderer_.lastFrameStats().drawCalls;
  EXPECT_TRUE(Near(At(tinted, {0, 0, -0.5f}), ToBytes(glm::mix(V(kWall), glm::vec4(1), 0.5f)), 1));
  // One that draws though it said it would not: the same picture, one copy more.
  after->says = false;
  EXPECT_EQ(Render(), tinted);
  EXPECT_EQ(renderer_.lastFrameStats().drawCalls, drawsTinted + 1);
  EXPECT_EQ(renderer_.lastFrameStats().imagePasses, 2);
}

TEST_F(RenderScene, MultisamplingBlendsEdgePixels) {
  wall_->transform()->SetEulerAngles({0, 0, 30});
  auto blended = [&] {
    const auto image = Render();
    const glm::u8vec4 sky = PixelXY(image, 2, 80), wall = Opaque(kWall);
    int between = 0;
    for (int row = 50; row < 110; ++row)
      for (int x = 0; x < kWidth; ++x) {
        const glm::u8vec4 c = PixelXY(image, x, row);
        if (!Near(c, wall, 3) && !Near(c, sky, 3) && !Near(c, PixelXY(image, 2, row), 3)) ++between;
      }
    return between;
  };
  EXPECT_GT(blended(), 10);
  renderer_.SetMsaaSamples(1);
  EXPECT_EQ(blended(), 0);
  // A camera's own limit lowers the renderer's samples, never raises them.
  camera_->maxMsaaSamples = 4;
  EXPECT_EQ(blended(), 0);
  renderer_.SetMsaaSamples(4);
  camera_->maxMsaaSamples = 1;
  EXPECT_EQ(blended(), 0);
  camera_->maxMsaaSamples = 2;
  EXPECT_GT(blended(), 10);
}

// Shows a renderer from its camera's pre-render step on.
class ShowOnPreRender : public Component {
 public:
  QUINDLE_COMPONENT(ShowOnPreRender)
  void OnPreRender() override {
    if (shown) shown->set_enabled(true);
  }
  MeshRenderer* shown = nullptr;
};

// A camera with nothing but its clear colour to show draws it with one sample
// a pixel; one that has something to draw, even from its pre-render step
// on, still gets every sample.
TEST_F(RenderScene, OnlyACameraWithSomethingToDrawIsMultisampled) {
  RenderSettings::SetSkybox(nullptr);
  camera_->clearFlags = CameraClearFlags::SolidColor;
  camera_->backgroundColor = kSkyBottom;
  wall_->transform()->SetEulerAngles({0, 0, 30});
  auto edgePixels = [&](const std::vector<uint8_t>& image) {
    int between = 0;
    for (int row = 50; row < 110; ++row)
      for (int x = 0; x < kWidth; ++x) {
        const glm::u8vec4 c = PixelXY(image, x, row);
        if (!Near(c, Opaque(kWall), 3) && !Near(c, Opaque(kSkyBottom), 3) && !Near(c, Opaque(kWallShadow), 3) &&
            !Near(c, Opaque(kMagenta), 3))
          ++between;
      }
    return between;
  };
  EXPECT_GT(edgePixels(Render()), 10);

  for (const char* name : {"Wall", "Behind", "AroundCamera", "Facing", "TurnedAway"})
    GameObject::Find(name)->GetComponent<MeshRenderer>()->set_enabled(false);
  const auto cleared = Render();
  for (size_t i = 0; i < cleared.size(); i += 4)
    ASSERT_TRUE(Near(glm::u8vec4(cleared[i], cleared[i + 1], cleared[i + 2], cleared[i + 3]), Opaque(kSkyBottom), 0))
        << "pixel " << i / 4;

  camera_->gameObject()->AddComponent<ShowOnPreRender>()->shown = wall_;
  EXPECT_GT(edgePixels(Render()), 10);
}

// A camera that keeps its picture while nothing it shows changed: after every
// change below its texture holds exactly what a camera beside it that always
// draws shows, and it skips its drawing only when nothing changed.
// A camera limited to part of its target draws there what it would draw
// over all of it, and leaves the rest as it was.
TEST_F(RenderScene, ACameraDrawsOnlyItsDrawnRect) {
  auto textureCamera = [&](const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<Camera>();
    cam->isMain = false;
    cam->set_enabled(false);
    cam->targetTexture = new RenderTexture(48, 64, 16);
    return cam;
  };
  Camera* whole = textureCamera("Whole");
  Camera* part = textureCamera("Part");
  std::unique_ptr<RenderTexture> wholeTexture(whole->targetTexture), partTexture(part->targetTexture);
  part->drawnRect = Vector4(0.25f, 0.5f, 0.5f, 0.25f);  // columns 12-35, rows 32-47 from the bottom
  Render();
  Graphics::ClearRenderTarget(part->targetTexture, kGreen);
  whole->Render();
  part->Render();
  const auto all = renderer_.ReadPixels(*wholeTexture), some = renderer_.ReadPixels(*partTexture);
  int inside = 0, outside = 0;
  for (int row = 0; row < 64; ++row)
    for (int x = 0; x < 48; ++x) {
      const int fromBottom = 63 - row;
      const bool in = x >= 12 && x < 36 && fromBottom >= 32 && fromBottom < 48;
      const glm::u8vec4 got = testgl::Pixel(some, 48, x, row);
      if (in) inside += Near(got, testgl::Pixel(all, 48, x, row), 0);
      else outside += Near(got, Opaque(kGreen), 0);
    }
  EXPECT_EQ(inside, 24 * 16);
  EXPECT_EQ(outside, 48 * 64 - 24 * 16);
  whole->targetTexture = part->targetTexture = nullptr;
}

TEST_F(RenderScene, AKeptPictureIsRedrawnWheneverWhatItShowsChanged) {
  auto textureCamera = [&](const char* name, bool keep) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<Camera>();
    cam->isMain = false;
    cam->set_enabled(false);  // drawn on request only, as a mirror's
    cam->targetTexture = new RenderTexture(48, 64, 16);
    cam->keepUnchangedPicture = keep;
    return cam;
  };
  Camera* kept = textureCamera("Kept", true);
  Camera* fresh = textureCamera("Fresh", false);
  std::unique_ptr<RenderTexture> keptTexture(kept->targetTexture), freshTexture(fresh->targetTexture);
  Render();
  std::shared_ptr<Material> wallMaterial = wall_->sharedMaterial();
  ParticleSystem* particles = Sparks();

  struct Step {
    const char* change;
    std::function<void()> make;
    bool keeps;
  };
  const std::vector<Step> steps = {
      {"first picture", [] {}, false},
      {"nothing", [] {}, true},
      {"nothing again", [] {}, true},
      {"a material's colour", [&] { wallMaterial->SetColor("_Color", kGreen); }, false},
      {"a renderer moved",
       [&] {
         wall_->transform()->SetPosition({0.5f, 0, 0});
       },
       false},
      {"still", [] {}, true},
      {"a renderer's material swapped", [&] { wall_->SetSharedMaterial(Unlit(kMagenta)); }, false},
      {"its mesh edited",
       [&] {
         std::shared_ptr<Mesh> mesh = wall_->gameObject()->GetComponent<MeshFilter>()->mesh();
         std::vector<Vector3> v = mesh->vertices();
         for (Vector3& p : v) p *= 0.5f;
         mesh->SetVertices(v);
       },
       false},
      {"a renderer switched off", [&] { wall_->set_enabled(false); }, false},
      {"and on again", [&] { wall_->set_enabled(true); }, false},
      {"the view",
       [&] {
         for (Camera* c : {kept, fresh}) c->transform()->SetPosition({0.3f, 0, -10});
       },
       false},
      {"the sky", [&] { RenderSettings::skybox()->SetColor("_Color1", kMagenta); }, false},
      {"the light", [&] { RenderSettings::SetMainLightRotation(Quaternion(glm::radians(Vector3(-40, 30, 0)))); },
       false},
      {"the camera's own target drawn over", [&] { Graphics::ClearRenderTarget(kept->targetTexture, kGreen); }, false},
      {"still", [] {}, true},
      {"the part drawn",
       [&] {
         for (Camera* c : {kept, fresh}) c->drawnRect = Vector4(0, 0, 0.5f, 1);
       },
       false},
      {"still", [] {}, true},
      {"particles alive", [&] { particles->SetParticles(OneSpark()); }, false},
      {"particles still alive", [] {}, false},
      {"particles gone", [&] { particles->Clear(); }, false},
      {"still", [] {}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    const int keptBefore = renderer_.lastFrameStats().picturesKept;
    kept->Render();
    fresh->Render();
    EXPECT_EQ(renderer_.lastFrameStats().picturesKept - keptBefore, step.keeps ? 1 : 0);
    EXPECT_EQ(renderer_.ReadPixels(*keptTexture), renderer_.ReadPixels(*freshTexture));
  }
  kept->targetTexture = fresh->targetTexture = nullptr;
}

// Two cameras taking turns at one texture (a mirror seen by two cameras):
// neither keeps a picture the other drew over.
TEST_F(RenderScene, APictureDrawnOverByAnotherCameraIsDrawnAgain) {
  RenderTexture shared(48, 64, 16);
  Camera* cams[2] = {};
  for (int i = 0; i < 2; ++i) {
    GameObject* go = GameObject::Create(i == 0 ? "Left" : "Right");
    go->transform()->SetPosition({i == 0 ? -1.0f : 1.0f, 0, -10});
    cams[i] = go->AddComponent<Camera>();
    cams[i]->isMain = false;
    cams[i]->set_enabled(false);
    cams[i]->targetTexture = &shared;
    cams[i]->keepUnchangedPicture = true;
  }
  Render();
  std::vector<uint8_t> pictures[2];
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + " camera " + std::to_string(i));
      const int keptBefore = renderer_.lastFrameStats().picturesKept;
      cams[i]->Render();
      EXPECT_EQ(renderer_.lastFrameStats().picturesKept, keptBefore);
      const auto picture = renderer_.ReadPixels(shared);
      if (round == 0) pictures[i] = picture;
      else EXPECT_EQ(picture, pictures[i]);
    }
  EXPECT_NE(pictures[0], pictures[1]);
  for (Camera* c : cams) c->targetTexture = nullptr;
}

// The window as the output: the frame is drawn into the window's back
// buffer, where Present has nothing left to copy, and ReadFrame, image passes
// writing the output, and a camera drawing over the picture give the same
// pixels as through the output texture.
class WindowOutput : public testgl::RenderTest {
 protected:
  WindowOutput() : RenderTest(64, 64) {}
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (testgl::SharedWindow().DrawableWidth() != 64 || testgl::SharedWindow().DrawableHeight() != 64)
      GTEST_SKIP() << "the test window's drawable is not 64x64";
    camera_ = SkyAndCamera();
    Box({0, 0, 0}, {0, 0, 30}, kWall);
  }
  static GameObject* Box(Vector3 at, Vector3 euler, const Color& c) {
    GameObject* go = GameObject::Create("Box");
    go->transform()->SetPosition(at);
    go->transform()->SetEulerAngles(euler);
    go->transform()->SetLocalScale({3, 3, 1});
    go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
    auto m = std::make_shared<Material>(Shader::Find("Quindle/Unlit"));
    m->SetColor("_Color", c);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    return go;
  }
  // The frame as the window would show it after Present (with the window as
  // the output it is there before Present, which leaves it so), and as
  // ReadFrame gives it.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Frame(bool windowIsOutput) {
    renderer_.SetWindowIsOutput(windowIsOutput);
    gl::RenderTexture::BindDefault(64, 64);  // what the window showed before: not the frame
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_.RenderFrame();
    if (!windowIsOutput) renderer_.Present(64, 64);
    auto shown = gl::ReadPixelsRgba(0, 0, 0, 64, 64);
    if (windowIsOutput) {
      renderer_.Present(64, 64);
      EXPECT_EQ(gl::ReadPixelsRgba(0, 0, 0, 64, 64), shown) << "Present leaves the drawn frame";
    }
    return {std::move(shown), renderer_.ReadFrame()};
  }
  void ExpectSameBothWays(const char* what) {
    SCOPED_TRACE(what);
    const auto [textureShown, textureRead] = Frame(false);
    const auto [windowShown, windowRead] = Frame(true);
    EXPECT_EQ(textureShown, textureRead);
    EXPECT_EQ(windowShown, textureShown);
    EXPECT_EQ(windowRead, textureRead);
    std::set<uint32_t> colours;
    for (size_t i = 0; i < windowShown.size(); i += 4)
      colours.insert(windowShown[i] | windowShown[i + 1] << 8 | windowShown[i + 2] << 16);
    EXPECT_GT(colours.size(), 10u) << "a sky, a box and its smoothed edges";
  }
  Camera* camera_ = nullptr;
};

TEST_F(WindowOutput, GivesTheFrameTheOutputTextureGives) {
  ExpectSameBothWays("the samples resolved into the output");
  camera_->gameObject()->AddComponent<CopyPass>();
  ExpectSameBothWays("an image pass writing the output");
  GameObject* second = GameObject::Create("Over");
  second->transform()->SetPosition({0, 0, -10});
  auto* over = second->AddComponent<Camera>();
  over->clearFlags = CameraClearFlags::Depth;  // draws over what the first left
  over->depth = 1;
  over->isMain = false;
  over->cullingMask = 1 << 3;
  camera_->cullingMask = ~(1 << 3);
  Box({1, 1, -2}, {0, 0, 0}, kGreen)->SetLayer(3);
  ExpectSameBothWays("a second camera over the picture");
  renderer_.SetWindowIsOutput(false);
  EXPECT_FALSE(renderer_.windowIsOutput());
}

TEST_F(RenderScene, ScreenshotOptionWritesTheFrameOfTheTestRoom) {
  const testsupport::ScratchFolder dir("quindle-screenshot");
  const std::string path = dir / "shot.png";
  const std::string prefs = dir / "prefs.json";
  const ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "TestRoom", "--window", "90x160",
                                                    "--screenshot", path, "--at", "0.5", "--prefs", prefs});
  ASSERT_EQ(r.status, 0) << r.output;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(gl::ReadPng(path, w, h, rgba, &error)) << error;
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 160);
  std::set<uint32_t> colours;
  for (size_t i = 0; i < rgba.size(); i += 4) colours.insert(rgba[i] | rgba[i + 1] << 8 | rgba[i + 2] << 16);
  EXPECT_GT(colours.size(), 3u) << "the picture is not blank";
  // The same game time gives the same picture, the second time with the
  // programs the first run kept beside its preferences.
  const std::filesystem::path kept = dir.path() / "cache" / "programs";
  EXPECT_TRUE(std::filesystem::is_directory(kept) && !std::filesystem::is_empty(kept)) << r.output;
  const std::string again = path + ".2.png";
  ASSERT_EQ(RunProcess(QuindleExe(), {"--headless", "--scene", "TestRoom", "--window", "90x160", "--screenshot", again,
                                      "--at", "0.5", "--prefs", prefs})
                .status,
            0);
  std::vector<uint8_t> rgba2;
  ASSERT_TRUE(gl::ReadPng(again, w, h, rgba2, &error)) << error;
  EXPECT_EQ(rgba, rgba2);
}
