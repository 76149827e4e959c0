#pragma once
// A small UI scene builder for the UI tests: a canvas on the screen size the
// test picks, and helpers to hang rects, images and groups under it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ManualPointerInput.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

using namespace engine;

class UIFixture : public ::testing::Test {
 public:
  void MakeCanvas(int w = 1080, int h = 1920, float match = 0) {
    Screen::SetResolution(w, h);
    canvasObject = GameObject::Create("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvas->matchWidthOrHeight = match;
    canvasObject->AddComponent<RectTransform>();
  }
  // A rect under `parent` (the canvas when null) with fixed anchors/size/position.
  GameObject* Rect(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 size,
                   Vector2 pos = Vector2(0)) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent((parent ? parent : canvasObject)->transform(), false);
    go->AddComponent<RectTransform>()->Place(anchor, size, pos);
    return go;
  }
  Image* ImageRect(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 size,
                   Vector2 pos = Vector2(0)) {
    return Rect(name, parent, anchor, size, pos)->AddComponent<Image>();
  }
  EventSystem* MakeEventSystem() {
    GameObject* go = GameObject::Create("EventSystem");
    events = go->AddComponent<EventSystem>();
    pointer = std::make_shared<ManualPointerInput>();
    events->SetPointerInput(pointer);
    return events;
  }

  Runtime rt;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  EventSystem* events = nullptr;
  std::shared_ptr<ManualPointerInput> pointer;
};

}  // namespace uitest
