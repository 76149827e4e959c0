/*
 * Builds a small room in code and moves it through time. SetUp installs the engine services,
 * starts the game's statics afresh and places a still camera, so a test body finds those ready and
 * adds its own walls, targets and used-material provider. Objects take materials and meshes as
 * shared pointers, so several can be given the same one. Nothing advances until Run, or the
 * header's Frame, steps the runtime.
 */
#include "game/RoomFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameStatics.h"
#include "game/targets/RemovalTarget.h"
#include "game/targets/UsedMaterialProvider.h"

using namespace engine;

void RoomFixture::SetUp() {
  EngineServices::Install(rt);
  // The game-wide statics outlive scenes on purpose (a later level reuses the
  // used material and the resting damping; the caches are never cleared).
  // Each test is a fresh run of the game, so it starts them afresh.
  GameStatics::ResetAll();

  cameraObject = GameObject::Create("Main Camera");
  camera = cameraObject->AddComponent<Camera>();
  camera->orthographic = true;
  orbit = cameraObject->AddComponent<CameraMouseOrbit>();
  orbit->autoMovement = false;
  orbit->distanceHorizontal = 10;
  orbit->distanceVertical = 10;
  // The distances are set first so that this pose is made from them. With drift off, the camera is
  // already in place before the first frame.
  orbit->UpdateCameraPose(Rotation::Identity());
}

void RoomFixture::TearDown() {}

// Each call makes a new material, so two walls of equal colour still differ by pointer; pass one
// pointer to both where a test needs them to share it.
std::shared_ptr<Material> RoomFixture::Mat(const Color& c, const std::string& shaderName) {
  auto shader = Shader::Find(shaderName);
  // EXPECT rather than ASSERT, because gtest's fatal checks only compile in functions returning
  // void. A missing shader is recorded as a failure and the code runs on.
  EXPECT_NE(shader, nullptr) << shaderName;
  auto m = std::make_shared<Material>(shader);
  m->set_name("Mat");
  m->SetColor("_Color", c);
  return m;
}

std::shared_ptr<Material> RoomFixture::TexturedMat(std::shared_ptr<Texture> tex, const Color& c) {
  auto m = Mat(c, "Custom/Screen Space Texture");
  m->SetTexture("_MainTex", std::move(tex));
  return m;
}

GameObject* RoomFixture::Wall(const std::string& name, const Vector3& center, const Vector3& size,
                              std::shared_ptr<Material> m, WallCollider collider) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(center);
  go->transform()->SetLocalScale(size);
  go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(m));
  if (collider == WallCollider::Box) go->AddComponent<BoxCollider>();
  else go->AddComponent<MeshCollider>();
  return go;
}

GameObject* RoomFixture::BackWall(std::shared_ptr<Material> m, const std::string& name) {
  // Half the width is 6, beyond the view's 5 up and 2.81 across. The near face lies at z = 4.5,
  // behind targets left at the origin.
  return Wall(name, Vector3(0, 0, 5), Vector3(12, 12, 1), std::move(m));
}

RemovalTarget* RoomFixture::Target(const std::string& name, std::shared_ptr<Material> m, const Vector3& position,
                                   const std::shared_ptr<Mesh>& mesh, const Vector3& scale) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(position);
  go->transform()->SetLocalScale(scale);
  go->AddComponent<MeshFilter>()->SetSharedMesh(mesh ? mesh : AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(m));
  go->AddComponent<BoxCollider>();
  auto* t = go->AddComponent<RemovalTarget>();
  // One check in about 6 frames at 60 per second, so short runs reach several.
  t->timeBetweenChecks = 0.1f;
  return t;
}

void RoomFixture::Provider(std::shared_ptr<Material> used) {
  GameObject::Create("UsedMaterial")->AddComponent<UsedMaterialProvider>()->usedMaterial = std::move(used);
}

Vector3 RoomFixture::GridVertex(int i) {
  // Row by row from the lower left: i = 37 gives column 7, row 3, so x = 0.25 and y = -0.15.
  const int column = i % 10, row = i / 10;
  return Vector3(-0.45f + 0.1f * static_cast<float>(column), -0.45f + 0.1f * static_cast<float>(row), 0);
}

std::shared_ptr<Mesh> RoomFixture::GridMesh100() {
  auto mesh = std::make_shared<Mesh>("Grid100");
  std::vector<Vector3> v;
  v.reserve(100);
  for (int i = 0; i < 100; ++i) v.push_back(GridVertex(i));
  mesh->SetVertices(std::move(v));
  std::vector<int> tris;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      // Vertex a is the cell's lower left corner, a + 10 the one above it. Both triangles wind the
      // same way; the first cell gives 0, 10, 11 and 0, 11, 1. Stopping at 8 keeps the last index,
      // 88 + 11 = 99, inside the grid.
      int a = r * 10 + c;
      tris.insert(tris.end(), {a, a + 10, a + 11, a, a + 11, a + 1});
    }
  mesh->SetTriangles(std::move(tris));
  return mesh;
}

void RoomFixture::Run(float seconds) {
  // Rounded, not cut: 2.1f * 60 falls just under 126 and would lose a frame. Run(0) still steps
  // once.
  int frames = std::max(1, static_cast<int>(std::lround(seconds * 60)));
  for (int i = 0; i < frames; ++i) rt.Step(1 / 60.f);
}
