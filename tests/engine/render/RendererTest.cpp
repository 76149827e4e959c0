#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace {

class RendererTest : public ::testing::Test {
 protected:
  MeshRenderer* MakeCube(const std::string& name, std::shared_ptr<Material> m) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->SetSharedMesh(MeshPrimitives::Cube());
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  Runtime rt;
};

}  // namespace

TEST_F(RendererTest, OwnCopyLeavesTheSharedAssetAndOtherRenderersAlone) {
  auto wall = std::make_shared<Material>(Shader::Find("Quindle/Flat"));
  wall->set_name("Wall");
  wall->SetColor(Color::Red());
  MeshRenderer* a = MakeCube("a", wall);
  MeshRenderer* b = MakeCube("b", wall);

  EXPECT_FALSE(a->hasOwnMaterial());
  std::shared_ptr<Material> own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, wall);
  EXPECT_EQ(own->name(), "Wall (Instance)");
  EXPECT_TRUE(a->hasOwnMaterial());
  EXPECT_EQ(a->material(), own);        // second access: the same copy
  EXPECT_EQ(a->sharedMaterial(), own);  // the copy now stands in this renderer's slot

  own->SetColor(Color::Blue());
  EXPECT_EQ(wall->color(), Color::Red());
  EXPECT_EQ(b->sharedMaterial(), wall);
  EXPECT_EQ(b->sharedMaterial()->color(), Color::Red());
  EXPECT_FALSE(b->hasOwnMaterial());

  // Giving the renderer an asset again drops the own copy.
  a->SetSharedMaterial(wall);
  EXPECT_FALSE(a->hasOwnMaterial());
  EXPECT_EQ(a->sharedMaterial()->color(), Color::Red());

  // No material: no copy, nothing made up.
  GameObject* bare = GameObject::Create("bare");
  EXPECT_EQ(bare->AddComponent<MeshRenderer>()->material(), nullptr);
}

TEST_F(RendererTest, WorldBoundsUnderAScaledRotatedParent) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetPosition(Vector3(10, 0, 0));
  parent->transform()->SetLocalScale(Vector3(2, 2, 2));
  parent->transform()->SetRotation(Rotation::Euler(0, 45, 0));
  MeshRenderer* r = MakeCube("child", nullptr);
  r->transform()->SetParent(parent->transform(), false);
  r->transform()->SetLocalPosition(Vector3(0, 1, 0));
  r->transform()->SetLocalScale(Vector3(1, 3, 1));

  Bounds b = r->bounds();
  // Centre: the parent's origin plus its scale times the local offset.
  EXPECT_NEAR(b.center.x, 10, 1e-4f);
  EXPECT_NEAR(b.center.y, 2, 1e-4f);
  EXPECT_NEAR(b.center.z, 0, 1e-4f);
  // A 2 x 6 x 2 box turned 45 degrees about Y: its square footprint's box
  // grows by sqrt(2); height stays.
  EXPECT_NEAR(b.size().x, 2 * std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(b.size().z, 2 * std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(b.size().y, 6, 1e-4f);

  // A renderer without a mesh: a point at its position.
  GameObject* empty = GameObject::Create("empty");
  empty->transform()->SetPosition(Vector3(1, 2, 3));
  auto* er = empty->AddComponent<MeshRenderer>();
  EXPECT_EQ(er->bounds().center, Vector3(1, 2, 3));
  EXPECT_EQ(er->bounds().size(), Vector3(0));
}

TEST_F(RendererTest, MeshFilterOwnMeshIsACopyAndRegisteredComponentsExist) {
  MeshRenderer* r = MakeCube("c", nullptr);
  auto* filter = r->gameObject()->GetComponent<MeshFilter>();
  auto shared = filter->sharedMesh();
  auto own = filter->mesh();
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "Cube Instance");
  EXPECT_EQ(filter->mesh(), own);
  own->SetVertices({});
  EXPECT_EQ(shared->vertexCount(), 24);
  for (const char* type : {"MeshFilter", "MeshRenderer", "ParticleSystem", "ParticleSystemRenderer"})
    EXPECT_TRUE(ComponentRegistry::Has(type)) << type;
}

TEST_F(RendererTest, SkyboxIsLoadedOnceAndSharedAndTheLightLightsTopsAndFronts) {
  auto sky = RenderSettings::skybox();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->shaderName(), "Quindle/Sky");
  EXPECT_EQ(RenderSettings::skybox(), sky);
  auto other = std::make_shared<Material>(*sky);
  RenderSettings::SetSkybox(other);
  EXPECT_EQ(RenderSettings::skybox(), other);

  const Vector3 l = RenderSettings::mainLightDirection();
  EXPECT_NEAR(glm::length(l), 1.0f, 1e-5f);
  EXPECT_GT(glm::dot(l, Vector3(0, 1, 0)), 0.5f);   // tops lit
  EXPECT_GT(glm::dot(l, Vector3(0, 0, -1)), 0.3f);  // faces towards a camera at -Z lit
  EXPECT_GT(glm::dot(l, Vector3(1, 0, 0)), 0.2f);   // one side lit, the other not
}

// The sky is shared by every scene; a scene that tinted it (and a tint still
// under way) must not reach the next one. A sky handed in by the caller is the
// caller's own and stays as it is.
TEST_F(RendererTest, TheLoadedSkyGoesBackToItsFileAtEverySceneChange) {
  auto sky = RenderSettings::skybox();
  ASSERT_NE(sky, nullptr);
  const Color bottom = sky->GetColor("_Color1");
  const float exponent = sky->GetFloat("_Exponent");
  sky->SetColor("_Color1", Color(0.8f, 0.6f, 0.4f, 1));
  sky->SetFloat("_Exponent", 3);
  MaterialTweens::Color(sky, "_Color2", Color(1, 0, 1, 1), 2);
  rt.Step(0.1f);
  rt.scenes().StartScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(RenderSettings::skybox(), sky) << "the same material: components keep it";
  EXPECT_EQ(sky->GetColor("_Color1"), bottom);
  EXPECT_EQ(sky->GetFloat("_Exponent"), exponent);
  const Color top = sky->GetColor("_Color2");
  rt.Step(1.0f);
  EXPECT_EQ(sky->GetColor("_Color2"), top) << "the old scene's tween was killed";

  auto own = std::make_shared<Material>(*sky);
  RenderSettings::SetSkybox(own);
  own->SetColor("_Color1", Color(0.8f, 0.6f, 0.4f, 1));
  rt.scenes().StartScene(std::make_unique<Scene>("Third"));
  EXPECT_EQ(own->GetColor("_Color1"), Color(0.8f, 0.6f, 0.4f, 1));
}
