// Collider components in the frame loop: kept in step with their transforms,
// skipped when disabled, inactive or on the "Ignore Raycast" layer; mesh
// colliders of the built-in meshes are hit from outside like their boxes.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

GameObject* Wall(const char* name, bool mesh) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition({0, 0, 5});
  if (mesh) {
    go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
    go->AddComponent<MeshCollider>();
  } else {
    go->AddComponent<BoxCollider>();
  }
  return go;
}

bool Hits(GameObject* expected, float* distance = nullptr) {
  RaycastHit hit;
  if (!Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit)) return expected == nullptr;
  if (distance) *distance = hit.distance;
  Collider* c = Physics::ColliderOf(hit);
  return c && c->gameObject() == expected;
}

}  // namespace

TEST(ColliderComponents, FollowTheirObjectAndItsState) {
  for (bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh collider" : "box collider");
    Runtime rt;
    GameObject* wall = Wall("Wall", mesh);
    float d = 0;
    ASSERT_TRUE(Hits(wall, &d));
    EXPECT_NEAR(d, 4.5f, 1e-4f);  // the near face of a unit cube at z = 5

    wall->transform()->SetPosition({0, 0, 8});
    ASSERT_TRUE(Hits(wall, &d));
    EXPECT_NEAR(d, 7.5f, 1e-4f);

    wall->GetComponent<Collider>()->set_enabled(false);
    EXPECT_TRUE(Hits(nullptr));
    wall->GetComponent<Collider>()->set_enabled(true);
    EXPECT_TRUE(Hits(wall));

    wall->SetActive(false);
    EXPECT_TRUE(Hits(nullptr));
    wall->SetActive(true);
    EXPECT_TRUE(Hits(wall));

    wall->SetLayer(kIgnoreRaycastLayer);
    EXPECT_TRUE(Hits(nullptr));
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vector3(0), Vector3(0, 0, 1), hit, kInfinity, kAllLayers));
    wall->SetLayer(0);

    GameObject::Destroy(wall);
    rt.Step(0.1f);
    EXPECT_TRUE(Hits(nullptr));
  }
}

// Only colliders that were told of a change are synced before a query, so
// every way a pose can change must reach the world: through a parent, twice
// before a query, after another reader caught the transform up, and a change
// queued on a collider that is destroyed before the query.
TEST(ColliderComponents, EveryPoseChangeReachesTheNextQuery) {
  for (bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh collider" : "box collider");
    Runtime rt;
    GameObject* holder = GameObject::Create("Holder");
    GameObject* wall = Wall("Wall", mesh);
    wall->transform()->SetParent(holder->transform());
    float d = 0;
    ASSERT_TRUE(Hits(wall, &d));
    EXPECT_NEAR(d, 4.5f, 1e-4f);

    holder->transform()->SetPosition({0, 0, 2});  // the wall moves with its parent
    ASSERT_TRUE(Hits(wall, &d));
    EXPECT_NEAR(d, 6.5f, 1e-4f);

    holder->transform()->SetPosition({0, 0, 1});
    wall->transform()->SetLocalPosition({0, 0, 2});  // two changes, one query
    ASSERT_TRUE(Hits(wall, &d));
    EXPECT_NEAR(d, 2.5f, 1e-4f);

    wall->transform()->SetLocalPosition({0, 0, 4});
    (void)wall->transform()->position();  // someone else reads the new pose first
    wall->transform()->SetLocalPosition({0, 0, 6});
    ASSERT_TRUE(Hits(wall, &d));
    EXPECT_NEAR(d, 6.5f, 1e-4f);

    holder->SetLayer(kIgnoreRaycastLayer);  // the parent's layer is its own
    EXPECT_TRUE(Hits(wall));

    GameObject* front = Wall("Front", mesh);
    front->transform()->SetPosition({0, 0, 3});
    EXPECT_TRUE(Hits(front));
    front->transform()->SetPosition({0, 0, 4});  // queued, then destroyed unsynced
    GameObject::DestroyImmediate(front);
    EXPECT_TRUE(Hits(wall));
  }
}
