// Destruction driven from inside lifecycle callbacks: OnDisable/OnDestroy that
// destroy siblings, destroy their own object or add components while their
// object is going away.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/internal/ComponentInternal.h"
#include "engine/scene/internal/SceneInternal.h"

using namespace engine;

namespace {

// Each Hooked runs the callbacks a test plants in it and counts its OnDestroy by tag through
// g_destroys, which the fixture points at its own map while a test runs. A test steps one frame,
// sets off a destruction whose callback interferes with it, then compares the whole map, so a
// skipped OnDestroy fails as surely as a repeated one.
std::map<std::string, int>* g_destroys = nullptr;

class Hooked : public Component {
  QUINDLE_COMPONENT(Hooked)
 public:
  std::string tag;
  std::function<void(Hooked*)> onDisable, onDestroy;
  void OnDisable() override {
    if (onDisable) onDisable(this);
  }
  void OnDestroy() override {
    if (g_destroys) ++(*g_destroys)[tag];
    if (onDestroy) onDestroy(this);
  }
};

class DestroyReentryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_destroys = &destroys; }
  // `destroys` is declared after `rt` and so dies before it; with the pointer cleared, an
  // OnDestroy run while the Runtime goes down counts nothing instead of writing to a dead map.
  void TearDown() override { g_destroys = nullptr; }
  Hooked* Make(GameObject* go, const std::string& tag) {
    auto* h = go->AddComponent<Hooked>();
    h->tag = tag;
    return h;
  }
  // Compares addresses only and never reads through `c`, so it can be asked about a component
  // already destroyed.
  bool Registered(const Component* c) {
    bool found = false;
    rt.scenes().ForEachScene([&](Scene& s) {
      auto& all = SceneInternal::Components(s);
      if (std::find(all.begin(), all.end(), c) != all.end()) found = true;
    });
    return found;
  }
  Runtime rt;
  std::map<std::string, int> destroys;
};

}  // namespace

TEST_F(DestroyReentryTest, OnDestroyThatDestroysASiblingWhileTheObjectGoes) {
  GameObject* go = GameObject::Create("a");
  Hooked* first = Make(go, "first");
  Make(go, "middle");
  Hooked* last = Make(go, "last");
  // Components go last-added first, so `last` runs while the others wait.
  last->onDestroy = [first](Hooked*) { GameObject::DestroyImmediate(first); };
  rt.Step(0.1f);
  GameObject::DestroyImmediate(go);
  EXPECT_EQ(destroys, (std::map<std::string, int>{{"first", 1}, {"middle", 1}, {"last", 1}}));
  EXPECT_FALSE(Registered(last));
  EXPECT_FALSE(Registered(first));
  rt.Step(0.1f);
  rt.Step(0.1f);
}

TEST_F(DestroyReentryTest, OnDisableThatDestroysItsOwnObjectDestroysOnce) {
  GameObject* go = GameObject::Create("a");
  Hooked* self = Make(go, "self");
  Make(go, "other");
  // Destroying `self` disables it first, so this hook takes the whole object down while the outer
  // call is still at work on `self`; both paths reach it, yet its count must stay 1.
  self->onDisable = [](Hooked* h) { GameObject::DestroyImmediate(h->gameObject()); };
  rt.Step(0.1f);
  GameObject::DestroyImmediate(self);
  EXPECT_EQ(destroys, (std::map<std::string, int>{{"self", 1}, {"other", 1}}));
  EXPECT_FALSE(Handle<GameObject>(go));
  rt.Step(0.1f);
}

TEST_F(DestroyReentryTest, ComponentAddedToADyingObjectIsBornDestroyed) {
  GameObject* go = GameObject::Create("a");
  Hooked* h = Make(go, "h");
  Hooked* added = nullptr;
  int addedAwake = 0;
  h->onDestroy = [&](Hooked* self) {
    added = self->gameObject()->AddComponent<Hooked>();
    added->tag = "added";
    // Read inside the hook, while `added` still exists; after the step the test only checks the
    // pointer against null.
    addedAwake = ComponentInternal::Life(*added).awoken ? 1 : 0;
  };
  rt.Step(0.1f);
  GameObject::Destroy(go);
  rt.Step(0.1f);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(addedAwake, 0);
  // No "added" entry: a component that never had Awake gets no OnDestroy either.
  EXPECT_EQ(destroys, (std::map<std::string, int>{{"h", 1}}));
  rt.Step(0.1f);
}

TEST_F(DestroyReentryTest, ParentingUnderADestroyedObjectIsRefused) {
  GameObject* dying = GameObject::Create("dying");
  GameObject* orphan = GameObject::Create("orphan");
  Hooked* h = Make(dying, "h");
  // Were the parenting accepted, `orphan` would hang below an object about to be freed and drop
  // out of the scene's roots.
  h->onDestroy = [orphan](Hooked* self) { orphan->transform()->SetParent(self->transform()); };
  rt.Step(0.1f);
  GameObject::Destroy(dying);
  rt.Step(0.1f);  // frees `dying`
  EXPECT_EQ(orphan->transform()->parent(), nullptr);
  ASSERT_EQ(rt.scenes().activeScene()->rootObjects().size(), 1u);
  EXPECT_EQ(rt.scenes().activeScene()->rootObjects()[0], orphan);
}
