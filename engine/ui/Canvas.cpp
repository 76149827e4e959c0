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

Rect Canvas::ScreenRect() {
  return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Rect Canvas::pixelRect() const { return ScreenRect(); }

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

namespace {

// The canvases of one runtime whose OnEnable ran and whose OnDisable has not,
// in the order they were enabled. Hit tests ask for the canvases several
// times a frame, so they are kept here instead of searched for in the scene.
struct LiveCanvases {
  std::vector<Handle<Canvas>> list;
};

// Where `c` stands in hierarchy order: the persistent scene before the
// active one, then the index of each ancestor among its siblings, from the
// root down. Empty when its scene is not one of the runtime's.
std::vector<int> HierarchyPosition(const Canvas* c, const SceneManager& scenes) {
  std::vector<int> position;
  const Transform* t = c->transform();
  for (; t->parent(); t = t->parent()) {
    const auto& siblings = t->parent()->children();
    position.push_back(static_cast<int>(std::find(siblings.begin(), siblings.end(), t) - siblings.begin()));
  }
  const Scene* scene = t->gameObject()->scene();
  if (!scene || (scene != scenes.persistentScene() && scene != scenes.activeScene())) return {};
  const auto& roots = scene->rootObjects();
  position.push_back(static_cast<int>(std::find(roots.begin(), roots.end(), t->gameObject()) - roots.begin()));
  position.push_back(scene == scenes.persistentScene() ? 0 : 1);
  std::reverse(position.begin(), position.end());
  return position;
}

}  // namespace

void Canvas::OnEnable() {
  Runtime* rt = Runtime::Current();
  if (!rt) return;
  auto& live = rt->ServiceOrAdd<LiveCanvases>().list;
  if (std::find(live.begin(), live.end(), this) == live.end()) live.emplace_back(this);
}

void Canvas::OnDisable() {
  Runtime* rt = Runtime::Current();
  auto* live = rt ? rt->Service<LiveCanvases>() : nullptr;
  if (!live) return;
  // Destroyed canvases go too; their handles are empty.
  auto gone = [this](const Handle<Canvas>& h) { return h == this || !h; };
  live->list.erase(std::remove_if(live->list.begin(), live->list.end(), gone), live->list.end());
}

std::vector<Canvas*> Canvas::ActiveCanvasesInDrawOrder() {
  std::vector<Canvas*> out;
  Runtime* rt = Runtime::Current();
  auto* live = rt ? rt->Service<LiveCanvases>() : nullptr;
  if (!live) return out;
  std::vector<std::pair<std::vector<int>, Canvas*>> found;
  for (const Handle<Canvas>& h : live->list) {
    Canvas* c = h.Get();
    if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    std::vector<int> position = HierarchyPosition(c, rt->scenes());
    if (!position.empty()) found.emplace_back(std::move(position), c);
  }
  // Ties in sortingOrder go by hierarchy order, as a walk of the scenes
  // would meet them. Root canvases never lie on one branch, so positions
  // never tie.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.second->sortingOrder != b.second->sortingOrder) return a.second->sortingOrder < b.second->sortingOrder;
    return a.first < b.first;
  });
  for (auto& f : found) out.push_back(f.second);
  return out;
}

void Canvas::BuildDrawLists(UIDrawList& out) {
  out.Clear();
  std::vector<Canvas*> canvases = ActiveCanvasesInDrawOrder();
  std::vector<std::vector<Graphic*>> graphics;
  graphics.reserve(canvases.size());
  for (Canvas* c : canvases) graphics.push_back(c->GraphicsInDrawOrder());
  // Glyphs first, quads second: a text met late may grow the glyph atlas,
  // which would shift the texture coordinates of text met before it.
  for (auto& list : graphics)
    for (Graphic* g : list) g->PrepareDraw();
  for (size_t i = 0; i < canvases.size(); ++i) canvases[i]->EmitDrawItems(out, graphics[i]);
}

}  // namespace engine
