// A carousel item: dimmed until focused, its own material copies, turning
// while animated, hidden when locked, full glow when disabled.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "game/ui/MenuLevelItem.h"

using namespace engine;

namespace {

// Checks a menu item against real materials and a runtime stepped at 60 frames a second. The
// fixture loads two shaders, one with an _Emission to dim and one without, and Make builds an item
// over three child renderers that use them. Each test starts or stops the item's animation, lets
// Run pass the time and reads the glow or the angle back. The expected full glow is the 0.6 that
// the fixture writes into `glowing`.
class MenuLevelItemTest : public ::testing::Test {
 protected:
  MenuLevelItemTest() {
    rt.SetAssetsRoot(std::string(QUINDLE_SOURCE_DIR) + "/assets");
    glowing = Mat("Quindle/Flat", 0.6f);
    plain = std::make_shared<Material>(AssetDatabase::Current().Load<Shader>("shaders/Sky.shader.json"));
  }
  std::shared_ptr<Material> Mat(const char*, float emission) {
    auto m = std::make_shared<Material>(AssetDatabase::Current().Load<Shader>("shaders/Flat.shader.json"));
    m->SetFloat("_Emission", emission);
    return m;
  }
  // An item with two parts sharing `a` and a third with `b`.
  MenuLevelItem* Make(bool copies, const std::shared_ptr<Material>& a, const std::shared_ptr<Material>& b) {
    GameObject* root = GameObject::Create("Item");
    root->SetActive(false);  // fields first, then Awake
    // The parts hang under the root before it is switched on, so the item finds their renderers
    // when it wakes.
    for (const auto& m : {a, a, b}) {
      GameObject* part = GameObject::Create("Part");
      part->transform()->SetParent(root->transform(), false);
      part->AddComponent<MeshRenderer>()->SetSharedMaterials({m});
    }
    auto* item = root->AddComponent<MenuLevelItem>();
    item->useMaterialCopy = copies;
    root->SetActive(true);
    return item;
  }
  void Run(float s) {
    // Rounded, not cut: 1.1 s is 66 frames even if the product lands just under it.
    for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) rt.Step(1 / 60.f);
  }
  LogCapture log;
  Runtime rt;
  std::shared_ptr<Material> glowing, plain;
};

TEST_F(MenuLevelItemTest, SharedMaterialsAreDimmedOnceAndBrightenWhenFocused) {
  MenuLevelItem* item = Make(false, glowing, plain);
  ASSERT_EQ(item->materials().size(), 1u) << "the sky material has no _Emission; the shared one counts once";
  EXPECT_EQ(glowing->GetFloat("_Emission"), -1);
  item->StartAnimation();
  Run(1.1f);
  EXPECT_NEAR(glowing->GetFloat("_Emission"), 0.6f, 1e-4f);
  item->StopAnimation();
  Run(1.1f);
  EXPECT_NEAR(glowing->GetFloat("_Emission"), -1, 1e-4f);
  item->StartAnimation();
  // This stops short of the 1.1 s given to a full blend above, so the exact 0.6 has to come from
  // the disable and not from the blend ending.
  Run(0.5f);
  item->set_enabled(false);
  EXPECT_NEAR(glowing->GetFloat("_Emission"), 0.6f, 1e-6f) << "disabled: the authored glow at once";
}

TEST_F(MenuLevelItemTest, CopiesLeaveTheLevelsMaterialsAlone) {
  MenuLevelItem* a = Make(true, glowing, glowing);
  MenuLevelItem* b = Make(true, glowing, glowing);
  EXPECT_EQ(glowing->GetFloat("_Emission"), 0.6f);
  ASSERT_EQ(a->materials().size(), 3u) << "one copy per renderer";
  b->StartAnimation();
  Run(1.1f);
  // `a` was never started, so its copies still hold the dimmed -1 while those of `b` brighten.
  for (auto& [m, authored] : a->materials()) EXPECT_EQ(m->GetFloat("_Emission"), -1);
  for (auto& [m, authored] : b->materials()) EXPECT_NEAR(m->GetFloat("_Emission"), 0.6f, 1e-4f);
}

TEST_F(MenuLevelItemTest, TurnsOnlyWhileAnimatedAndHidesWhenLocked) {
  MenuLevelItem* item = Make(true, glowing, plain);
  Run(1);
  EXPECT_NEAR(item->transform()->localEulerAngles().y, 0, 1e-3f);
  item->StartAnimation();
  // 2 s at 5 degrees a second is 10. One frame turns about 0.08, so the tolerance leaves roughly
  // two frames of slack.
  Run(2);
  EXPECT_NEAR(item->transform()->localEulerAngles().y, 10, 0.2f) << "5 degrees a second at speed 1";
  item->rotationSpeed = 0;
  Run(1);
  EXPECT_NEAR(item->transform()->localEulerAngles().y, 10, 0.2f);
  EXPECT_FALSE(item->IsLocked());
  // Locking works through the renderers and leaves the component enabled; disabling it is a
  // different path, which restores the glow.
  item->HideAndLock();
  EXPECT_TRUE(item->IsLocked());
  for (MeshRenderer* r : item->gameObject()->GetComponentsInChildren<MeshRenderer>()) EXPECT_FALSE(r->enabled());
  EXPECT_TRUE(item->enabled());
}

}  // namespace
