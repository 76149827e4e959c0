// Graphic and group fades through the tween service, and the group alpha that
// reaches the draw list while a fade runs.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/core/Tweens.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UITweens.h"

using namespace uitest;

namespace {
class UITweensTest : public UIFixture {};
}  // namespace

TEST_F(UITweensTest, FadesReachTheDrawList) {
  MakeCanvas(540, 960);
  GameObject* panel = Rect("Panel", nullptr, {0.5f, 0.5f}, {200, 200});
  auto* group = panel->AddComponent<CanvasGroup>();
  Image* img = ImageRect("Img", panel, {0.5f, 0.5f}, {100, 100});
  img->SetColor(Color(1, 0, 0, 1));
  UITweens::Fade(group, 0.0f, 1.0f).SetEase(Ease::Linear);
  UITweens::Color(img, Color(0, 0, 1, 0.5f), 1.0f).SetEase(Ease::Linear);
  for (int i = 0; i < 30; ++i) rt.Step(1 / 60.f);  // made between frames: half way after 30
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);
  EXPECT_NEAR(img->color().b, 0.5f, 1e-3f);
  UIDrawList list;
  canvas->BuildDrawLists(list);
  ASSERT_FALSE(list.items.empty());
  // Image alpha 0.75 times the group's 0.5.
  EXPECT_NEAR(list.items.back().color.a, 0.375f, 1e-2f);
  GameObject::Destroy(panel);
  rt.Step(1 / 60.f);
  rt.Step(1 / 60.f);  // the linked tweens die with their object, safely
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}
