#pragma once
// Canvas: the root of a screen-space overlay UI, drawn over the scene.
// Part of the UI module (see UIDrawList.h for the overview).
//
// The canvas rect is the whole screen (Screen.h), in pixels, origin bottom
// left. Below it, RectTransforms lay out in canvas units; scaleFactor() turns
// them into pixels. With scaleWithScreenSize set (the default) the scale
// follows the screen against a reference resolution, blending between
// matching its width (matchWidthOrHeight 0) and its height (1) in log space:
//
//   scale = exp( lerp( ln(W / refW), ln(H / refH), matchWidthOrHeight ) )
//
// so at 0.5 a screen twice as wide and equally tall scales by sqrt(2).
// screenMatchMode Expand instead takes the smaller of the two ratios, so the
// whole reference rect fits on any screen (a phone layout in a landscape
// window shrinks to the window's height), and Shrink the larger. With
// scaleWithScreenSize clear the scale is `constantScale`. Several canvases draw in ascending
// sortingOrder (ties: the order they are met in the scene, roots in order,
// depth first); within one canvas, objects draw in hierarchy order (a later
// sibling over an earlier one, children over their parent). Only the
// topmost Canvas of a branch counts: a Canvas below another is ignored, its
// objects belong to the outer one.
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

class Graphic;

enum class CanvasScaleMode { MatchWidthOrHeight, Expand, Shrink };

template <>
struct EnumNames<CanvasScaleMode> {
  static constexpr std::pair<int, const char*> values[] = {{0, "MatchWidthOrHeight"}, {1, "Expand"}, {2, "Shrink"}};
};

class Canvas final : public Component {
  QUINDLE_COMPONENT(Canvas)
 public:
  int32_t sortingOrder = 0;
  bool scaleWithScreenSize = true;
  Vector2 referenceResolution{1080, 1920};  // pixels
  CanvasScaleMode screenMatchMode = CanvasScaleMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 = width, 1 = height
  float constantScale = 1;       // used when scaleWithScreenSize is clear

  void VisitFields(FieldVisitor& v) override;

  // Pixels per canvas unit for the current screen size; a broken reference
  // resolution (a side <= 0) gives 1 and one warning line.
  float scaleFactor() const;
  // The screen, in pixels.
  Rect pixelRect() const;
  // The canvas that owns `go` (the topmost Canvas on it or above), or nullptr.
  static Canvas* Of(const GameObject* go);
  // Whether this canvas is the topmost on its branch (the one that counts).
  bool isRootCanvas() const;

  // The graphics of this canvas in draw order (first drawn first), only
  // those whose objects are active and components enabled.
  std::vector<Graphic*> GraphicsInDrawOrder() const;
  // Appends the quads of this canvas to `out`.
  void BuildDrawList(UIDrawList& out) const;

  // Root canvases of the loaded scenes that are active and enabled, in draw
  // order (ascending sortingOrder, ties in hierarchy order). Enabled canvases
  // are kept in a list of their runtime, so this costs the number of
  // canvases, not the size of the scenes.
  static std::vector<Canvas*> ActiveCanvasesInDrawOrder();
  // The whole UI of the frame: every active canvas's quads, in draw order.
  // What the renderer calls once per frame; headless runs never need it.
  static void BuildDrawLists(UIDrawList& out);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct CanvasInternal;  // engine/ui/internal/CanvasInternal.h
  static Rect ScreenRect();
  void EmitDrawItems(UIDrawList& out, const std::vector<Graphic*>& graphics) const;
};

}  // namespace engine
