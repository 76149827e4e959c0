#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Canvas)

void Canvas::VisitFields(FieldVisitor& v) {
  v.Field("sortingOrder", sortingOrder);
  v.Field("scaleWithScreenSize", scaleWithScreenSize);
  v.Field("referenceResolution", referenceResolution);
  v.Field("screenMatchMode", screenMatchMode);
  v.Field("matchWidthOrHeight", matchWidthOrHeight);
  v.Field("constantScale", constantScale);
}

Rect Canvas::ScreenRectInternal() {
  return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Rect Canvas::pixelRect() const { return ScreenRectInternal(); }

float Canvas::scaleFactor() const {
  if (!scaleWithScreenSize) {
    if (constantScale > 0) return constantScale;
    Log::Warning("UI Canvas '" + (gameObject() ? gameObject()->name() : std::string()) +
                 "': constantScale must be above 0; using 1");
    return 1.0f;
  }
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) {
    Log::Warning("UI Canvas '" + (gameObject() ? gameObject()->name() : std::string()) +
                 "': referenceResolution needs both sides above 0; using scale 1");
    return 1.0f;
  }
  // Log-space blend: matching halfway between a screen twice as wide and one
  // twice as tall gives the same scale, which a linear blend would not.
  float lw = std::log(static_cast<float>(Screen::width()) / referenceResolution.x);
  float lh = std::log(static_cast<float>(Screen::height()) / referenceResolution.y);
  if (screenMatchMode == CanvasScaleMode::Expand) return std::exp(std::min(lw, lh));
  if (screenMatchMode == CanvasScaleMode::Shrink) return std::exp(std::max(lw, lh));
  return std::exp(Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(matchWidthOrHeight)));
}

Canvas* Canvas::Of(const GameObject* go) {
  Canvas* found = nullptr;
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
  return found;
}

bool Canvas::isRootCanvas() const { return gameObject() && Of(gameObject()) == this; }

namespace {

void CollectGraphics(const GameObject* go, std::vector<Graphic*>& out) {
  if (!go->activeInHierarchy()) return;
  for (Graphic* g : go->GetComponents<Graphic>())
    if (g->enabled()) out.push_back(g);
  for (Transform* c : go->transform()->children()) CollectGraphics(c->gameObject(), out);
}

}  // namespace

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() const {
  std::vector<Graphic*> out;
  if (gameObject()) CollectGraphics(gameObject(), out);
  return out;
}

void Canvas::EmitDrawItems(UIDrawList& out, const std::vector<Graphic*>& graphics) const {
  for (Graphic* g : graphics) {
    float alpha = CanvasGroup::EffectiveAlpha(g->gameObject());
    if (g->DrawColor(alpha).a <= 0) continue;
    g->AppendDrawItems(out, alpha);
  }
}

void Canvas::BuildDrawList(UIDrawList& out) const {
  if (!isActiveAndEnabled() || !isRootCanvas()) return;
  std::vector<Graphic*> graphics = GraphicsInDrawOrder();
  for (Graphic* g : graphics) g->PrepareDraw();
  EmitDrawItems(out, graphics);
}

std::vector<Canvas*> Canvas::ActiveCanvasesInDrawOrder() {
  std::vector<Canvas*> out;
  Runtime* rt = Runtime::Current();
  if (!rt) return out;
  for (Canvas* c : rt->scenes().FindObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void Canvas::BuildDrawLists(UIDrawList& out) {
  out.Clear();
  std::vector<Canvas*> canvases = ActiveCanvasesInDrawOrder();
  std::vector<std::vector<Graphic*>> graphics;
  for (Canvas* c : canvases) graphics.push_back(c->GraphicsInDrawOrder());
  // Glyphs first, quads second: a text met late may grow the glyph atlas,
  // which would shift the texture coordinates of text met before it.
  for (auto& list : graphics)
    for (Graphic* g : list) g->PrepareDraw();
  for (size_t i = 0; i < canvases.size(); ++i) canvases[i]->EmitDrawItems(out, graphics[i]);
}

}  // namespace engine
