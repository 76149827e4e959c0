// The material, colour and mesh-name helpers.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameStatics.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

TEST(UtilsTest, ShadowColourFallsBackToNinetyPercentAlphaIncluded) {
  Runtime rt;
  Material unlit(Shader::Find("Quindle/Unlit"));
  ASSERT_FALSE(unlit.HasProperty("_ColorShadow"));
  unlit.SetColor("_Color", Color(1, 0.5f, 0, 1));
  unlit.SetColor("_ColorShadow", Color(0, 1, 0, 1));  // stored, but not the shader's
  // The shader decides, not the stored value: Quindle/Unlit has no _ColorShadow, so the green set
  // above is passed over and _Color is scaled by 0.9, (1, 0.5, 0, 1) giving (0.9, 0.45, 0, 0.9).
  Color s = Utils::GetColorShadow(unlit);
  EXPECT_FLOAT_EQ(s.r, 0.9f);
  EXPECT_FLOAT_EQ(s.g, 0.45f);
  EXPECT_FLOAT_EQ(s.b, 0);
  EXPECT_FLOAT_EQ(s.a, 0.9f);
  // With this shader the shadow colour comes back as stored, with no 0.9 applied.
  Material flat(Shader::Find("Quindle/Flat"));
  flat.SetColor("_ColorShadow", Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(Utils::GetColorShadow(flat), Color(0.1f, 0.2f, 0.3f, 1));
}

TEST(UtilsTest, IsPlaneByMeshName) {
  Runtime rt;
  EXPECT_FALSE(Utils::IsPlane(nullptr));
  GameObject* go = GameObject::Create("Thing");
  auto* filter = go->AddComponent<MeshFilter>();
  EXPECT_FALSE(Utils::IsPlane(filter));  // no mesh
  // The mesh's name counts, as the object is called Thing throughout. The word may stand anywhere
  // in the name and in any case, so WALLpaper passes, while Plan falls one letter short of plane.
  const std::pair<const char*, bool> cases[] = {{"Plane", true},     {"Default-Floor", true}, {"BackWall", true},
                                                {"WALLpaper", true}, {"Cube", false},         {"Plan", false}};
  for (auto [name, want] : cases) {
    filter->SetSharedMesh(std::make_shared<Mesh>(name));
    EXPECT_EQ(Utils::IsPlane(filter), want) << name;
  }
}

TEST(UtilsTest, ColoursEqualIgnoresAlpha) {
  EXPECT_TRUE(Utils::ColorsEqual(Color(0.3f, 0.4f, 0.5f, 0), Color(0.3f, 0.4f, 0.5f, 1), 1e-9f));
  // Blue differs by 0.1, yet a tolerance of 0.011 accepts it: the limit applies to the squared
  // difference, 0.1 * 0.1 = 0.01, which 0.01 itself does not let through.
  EXPECT_FALSE(Utils::ColorsEqual(Color(0.3f, 0.4f, 0.5f, 1), Color(0.3f, 0.4f, 0.6f, 1), 0.01f));
  EXPECT_TRUE(Utils::ColorsEqual(Color(0.3f, 0.4f, 0.5f, 1), Color(0.3f, 0.4f, 0.6f, 1), 0.011f));
}

// The two caches that live for the whole game forget what is gone: a soak of
// hours grew them, and the memory behind them, with every scene.
TEST(UtilsTest, CachesForgetMaterialsAndTransformsThatAreGone) {
  GameStatics::ResetAll();
  Runtime rt;
  Material target(Shader::Find("Quindle/Flat"));
  // Each pass brings a new material and a new transform, so a cache that kept everything would end
  // at 3000 entries, past the 2048 checked below. The bound leaves room for dead entries not
  // dropped yet.
  constexpr int kGone = 3000;
  for (int i = 0; i < kGone; ++i) {
    GameObject* go = GameObject::Create("Part");
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Quindle/Flat")));
    Utils::IsBlendingSeamlessly(target, r);
    EXPECT_EQ(RemovalTarget::GetRenderer(go->transform()), r);
    GameObject::Destroy(go);
    rt.Step(1 / 60.f);
  }
  EXPECT_LT(Utils::_textureMaterialsCache.size(), 2048u);
  EXPECT_LT(RemovalTarget::_rendererCache.size(), 2048u);
  // What lives is still answered from the cache.
  GameObject* kept = GameObject::Create("Kept");
  auto* r = kept->AddComponent<MeshRenderer>();
  EXPECT_EQ(RemovalTarget::GetRenderer(kept->transform()), r);
  EXPECT_EQ(RemovalTarget::GetRenderer(kept->transform()), r);
  // The statics outlive this test's runtime, so they are reset before other tests run.
  GameStatics::ResetAll();
}
