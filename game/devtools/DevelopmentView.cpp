/*
 * Shows the result of every active target's blending check as coloured squares, with a legend
 * beside them. Tick runs once a frame from the LateUpdate hook: it handles the keys, makes sure
 * the legend exists, rebuilds the marker list and then draws it. DrawMarker works in screen pixels
 * and converts back to world points for the overlay lines. The on/off state itself lives in
 * DebugLines; this class only remembers last frame's value to notice a change.
 */
#include "game/devtools/DevelopmentView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugLines.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/level/LevelProgressController.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;
using Outcome = BlendCheck::Outcome;

namespace {

// The legend's rows, top to bottom.
constexpr Outcome kLegendOrder[] = {Outcome::Match, Outcome::Mismatch,  Outcome::Occluded, Outcome::OutOfView,
                                    Outcome::NoHit, Outcome::NoSurface, Outcome::OwnPart};

constexpr const char* kLegendName = "DevelopmentViewLegend";

// Half the marker's side in pixels: 4 on the default 960-pixel-high screen.
int MarkerRadius() { return std::max(2, static_cast<int>(std::lround(Screen::height() / 240.0))); }

}  // namespace

DevelopmentView::DevelopmentView(Runtime& rt) : _rt(rt) {
  // The callback captures this, so its id is kept for the destructor to remove.
  _hook = _rt.AddFrameHook(FramePhase::LateUpdate, [this] { Tick(); });
}

DevelopmentView::~DevelopmentView() {
  _rt.RemoveFrameHook(_hook);
  HideLegend();
}

Color DevelopmentView::ColorOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Match: return Color(0.25f, 0.9f, 0.35f);
    case Outcome::Mismatch: return Color(0.95f, 0.2f, 0.2f);
    case Outcome::Occluded: return Color(0.2f, 0.9f, 0.95f);
    case Outcome::OutOfView: return Color(1.0f, 0.9f, 0.15f);
    case Outcome::NoHit: return Color(0.95f, 0.25f, 0.9f);
    case Outcome::NoSurface: return Color(0.6f, 0.6f, 0.6f);
    case Outcome::OwnPart: return Color(0.3f, 0.45f, 1.0f);
  }
  // Reached only by a value that none of the cases names.
  return Color::White();
}

const char* DevelopmentView::LabelOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Match: return "its colour behind";
    case Outcome::Mismatch: return "another colour behind";
    case Outcome::Occluded: return "hidden by an object";
    case Outcome::OutOfView: return "out of view";
    case Outcome::NoHit: return "ray hit nothing";
    case Outcome::NoSurface: return "hit, nothing drawn";
    case Outcome::OwnPart: return "its own part";
  }
  return "";
}

void DevelopmentView::Tick() {
  if (Input::GetKeyDown(KeyCode::F3)) DebugLines::Toggle();
  // Comparing with the last frame, rather than logging at the key, also reports a change made
  // elsewhere. _wasOn starts false, so a view already on at the first Tick is logged once.
  if (DebugLines::enabled() != _wasOn) {
    _wasOn = DebugLines::enabled();
    Log::Info(_wasOn ? "Development view on: blending rays marked where they end, L lists the targets, F3 turns it off"
                     : "Development view off");
  }
  if (!DebugLines::enabled()) {
    if (!_markers.empty()) _markers.clear();
    if (_legend) HideLegend();
    return;
  }
  // Below the early return, so L does nothing while the view is off.
  if (Input::GetKeyDown(KeyCode::L)) {
    if (auto* progress = _rt.scenes().FindObjectOfType<LevelProgressController>())
      progress->LogActiveTargetsRequested();
    else Log::Info("Development view: this scene has no LevelProgressController, so no targets to list");
  }
  ShowLegend();
  // Markers hold plain target pointers, so the list is rebuilt on each frame the view is on and
  // emptied once it is off.
  _markers.clear();
  for (RemovalTarget* t : _rt.scenes().FindObjectsOfType<RemovalTarget>()) {
    if (!t->enabled() || !t->IsActive()) continue;
    // The one _check serves all the targets, so each target's samples are copied into _markers
    // before the next target uses it.
    for (const BlendCheck::Sample& s : t->PreviewCheckInternal(_check).samples)
      _markers.push_back({t, s.outcome, s.decisive, s.index, s.end});
  }
  for (const Marker& m : _markers) DrawMarker(m.end, ColorOf(m.outcome), m.decisive);
}

// Projects the point, steps a few pixels to each side and unprojects at the same depth, which
// keeps the marker the same size on screen at any distance.
void DevelopmentView::DrawMarker(const Vector3& end, const Color& color, bool filled) {
  Camera* cam = Camera::main();
  if (!cam) return;
  const Vector3 s = cam->WorldToScreenPoint(end);
  const float r = static_cast<float>(MarkerRadius());
  // Drops points behind the camera; the negated test also drops a NaN depth. The margin of r keeps
  // a marker whose centre is just off the edge but whose side still shows.
  if (!(s.z > 0) || s.x < -r || s.y < -r || s.x > Screen::width() + r || s.y > Screen::height() + r) return;
  auto at = [&](float dx, float dy) { return cam->ScreenToWorldPoint(Vector3(s.x + dx, s.y + dy, s.z)); };
  // With r = 4, dy runs from -4 to 4, giving nine lines.
  if (filled) {
    // One-pixel lines stacked into a solid square.
    for (float dy = -r; dy <= r; dy += 1) DebugLines::AddOverlayLine(at(-r, dy), at(r, dy), color);
    return;
  }
  DebugLines::AddOverlayLine(at(-r, -r), at(r, -r), color);
  DebugLines::AddOverlayLine(at(r, -r), at(r, r), color);
  DebugLines::AddOverlayLine(at(r, r), at(-r, r), color);
  DebugLines::AddOverlayLine(at(-r, r), at(-r, -r), color);
}

// Called on every frame the view is on; it builds only when the handle no longer yields a legend.
void DevelopmentView::ShowLegend() {
  if (_legend) return;
  // Made afresh after each scene load (which takes it with the scene).
  GameObject* root = GameObject::Create(kLegendName);
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>()->sortingOrder = 1000;
  constexpr float kRow = 44, kPad = 16, kWidth = 500;
  // Seven outcomes plus a heading and a closing row make 9 rows, so the panel is 9 * 44 + 2 * 16 =
  // 428 high.
  const int rows = static_cast<int>(std::size(kLegendOrder)) + 2;
  GameObject* panel = GameObject::Create("Panel");
  panel->transform()->SetParent(root->transform(), false);
  auto* panelRect = panel->AddComponent<RectTransform>();
  // Anchors and pivot at (0, 0) pin the panel to the bottom left corner, so the offset below is
  // its margin.
  panelRect->anchorMin = panelRect->anchorMax = panelRect->pivot = Vector2(0, 0);
  panelRect->anchoredPosition = Vector2(24, 24);
  panelRect->sizeDelta = Vector2(kWidth, rows * kRow + 2 * kPad);
  auto* back = panel->AddComponent<Image>();
  back->SetColor(Color(0.05f, 0.06f, 0.1f, 0.78f));
  back->cornerRadius = 12;
  // Keeps the panel from catching pointer presses; the rows' texts do the same.
  back->raycastTarget = false;
  auto row = [&](int i, const std::string& words, const Color& color) {
    GameObject* line = GameObject::Create("Row");
    line->transform()->SetParent(panel->transform(), false);
    auto* rect = line->AddComponent<RectTransform>();
    // Rows hang from the panel's top left corner, so y goes negative downwards: row 1 sits at -16
    // - 44 = -60.
    rect->anchorMin = rect->anchorMax = rect->pivot = Vector2(0, 1);
    rect->anchoredPosition = Vector2(kPad, -kPad - static_cast<float>(i) * kRow);
    rect->sizeDelta = Vector2(kWidth - 2 * kPad, kRow);
    auto* text = line->AddComponent<Text>();
    text->text = words;
    text->fontSize = 28;
    text->wrap = false;
    text->alignment = TextAnchor::MiddleLeft;
    text->SetColor(color);
    text->raycastTarget = false;
  };
  const Color plain(0.92f, 0.92f, 0.92f);
  row(0, "blending check (F3)", plain);
  int i = 1;
  for (Outcome o : kLegendOrder) row(i++, std::string("\u25A0 ") + LabelOf(o), ColorOf(o));
  // The loop has left i at 8, the last of the nine rows.
  row(i, "\u25A1 after the check stopped \u00B7 L: log", plain);
  _legend = Handle<GameObject>(root);
}

void DevelopmentView::HideLegend() {
  // The scene may have taken the legend already; then there is nothing to destroy and only the
  // handle is cleared.
  if (GameObject* legend = _legend.Get()) GameObject::Destroy(legend);
  _legend.Reset();
}
