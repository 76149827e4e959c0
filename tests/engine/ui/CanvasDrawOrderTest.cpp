// Which canvases draw and take hit tests, and in what order: sortingOrder,
// ties in hierarchy order (however the canvases were made or re-enabled),
// only root canvases, only those of the runtime's loaded scenes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

std::string DrawOrder() {
  std::string out;
  for (Canvas* c : Canvas::ActiveCanvasesInDrawOrder()) out += (out.empty() ? "" : " ") + c->gameObject()->name();
  return out;
}

Canvas* MakeCanvas(const std::string& name, int sortingOrder, GameObject* parent = nullptr, Scene* scene = nullptr) {
  GameObject* go = GameObject::Create(name, scene);
  if (parent) go->transform()->SetParent(parent->transform(), false);
  Canvas* c = go->AddComponent<Canvas>();
  c->sortingOrder = sortingOrder;
  return c;
}

// Made in an order unlike the hierarchy's: A first, then B under Holder,
// C with the lowest order, P in the persistent scene; then Holder moves in
// front of A.
class CanvasDrawOrderTest : public ::testing::Test {
 public:
  void SetUp() override {
    a = MakeCanvas("A", 0);
    holder = GameObject::Create("Holder");
    b = MakeCanvas("B", 0, GameObject::Create("Mid", nullptr));
    b->transform()->parent()->SetParent(holder->transform(), false);
    c = MakeCanvas("C", -1);
    p = MakeCanvas("P", 0);
    GameObject::DontDestroyOnLoad(p->gameObject());
    holder->transform()->SetSiblingIndex(0);
  }
  Runtime rt;
  Canvas *a = nullptr, *b = nullptr, *c = nullptr, *p = nullptr;
  GameObject* holder = nullptr;
};

TEST_F(CanvasDrawOrderTest, TiesGoByHierarchyOrderPersistentSceneFirst) {
  EXPECT_EQ(DrawOrder(), "C P B A");
  c->sortingOrder = 1;  // a field set directly counts at once
  EXPECT_EQ(DrawOrder(), "P B A C");
  a->transform()->SetSiblingIndex(0);
  EXPECT_EQ(DrawOrder(), "P A B C");
}

TEST_F(CanvasDrawOrderTest, DisabledDeactivatedAndDestroyedCanvasesLeaveAndComeBackInPlace) {
  a->set_enabled(false);
  holder->SetActive(false);
  EXPECT_EQ(DrawOrder(), "C P");
  a->set_enabled(true);  // enabled last, still drawn after B
  holder->SetActive(true);
  EXPECT_EQ(DrawOrder(), "C P B A");

  GameObject::DestroyImmediate(a->gameObject());
  GameObject::Destroy(c);  // at the end of the frame
  EXPECT_EQ(DrawOrder(), "C P B");
  rt.Step(1 / 60.f);
  EXPECT_EQ(DrawOrder(), "P B");

  // A canvas under another belongs to the outer one until the outer goes.
  Canvas* inner = MakeCanvas("Inner", -5, b->gameObject());
  EXPECT_EQ(DrawOrder(), "P B");
  b->set_enabled(false);  // a disabled outer canvas still owns it
  EXPECT_EQ(DrawOrder(), "P");
  GameObject::DestroyImmediate(b);
  EXPECT_EQ(DrawOrder(), "Inner P");
  inner->transform()->SetParent(p->transform(), false);
  EXPECT_EQ(DrawOrder(), "P");
}

TEST_F(CanvasDrawOrderTest, OnlyTheLoadedScenesOfTheCurrentRuntimeCount) {
  Scene aside("Aside");  // built but never loaded
  Canvas* stray = MakeCanvas("Stray", 0, nullptr, &aside);
  EXPECT_TRUE(stray->isActiveAndEnabled());
  EXPECT_EQ(DrawOrder(), "C P B A");
  rt.scenes().MoveGameObjectToScene(stray->gameObject(), rt.scenes().activeScene());
  EXPECT_EQ(DrawOrder(), "C P B A Stray");

  {
    Runtime other;  // current while it lives
    MakeCanvas("Elsewhere", 0);
    EXPECT_EQ(DrawOrder(), "Elsewhere");
  }
  EXPECT_EQ(DrawOrder(), "C P B A Stray");

  SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Next"));
  EXPECT_EQ(DrawOrder(), "P");
  MakeCanvas("N", 0);
  EXPECT_EQ(DrawOrder(), "P N");
}

}  // namespace
