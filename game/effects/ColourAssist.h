#pragma once
// ColourAssist: the "Colour assist" setting. While it is on, every gameplay
// colour of the level (the colours of its targets and the colours their
// removals hand on) gets a pattern of its own, drawn by the flat shader over
// every surface and target of that colour (include/ColourAssist.glsl). The
// pattern belongs to the colour, not to the object, so it follows a surface
// that takes a target's next colour. Colours are ordered by hue, so the
// table is the same each time a level starts; a level with more than
// kPatterns gameplay colours shares patterns and says so in the log.
//
// The setting is a preference (PlayerPrefsConstants::COLOUR_ASSIST_KEY, off
// by default). On the first start (in a level reached from another scene:
// the boot scene leads to the first tutorial) the HUD offers it once (`_Offer`, a toast
// at the bottom with Turn on / No thanks bound to Accept and Decline, which
// goes by itself after kOfferSeconds); the pause menu's button toggles it
// (Toggle). One per level scene, in the HUD template.
//
// The menu has one too, on its settings panel's switch. The menu's rooms hold
// no targets, so there the table is the one of the level whose room is in
// front (MenuLevelItem::gameplayColours, worked out by quindle-menu from the
// level), and it follows the carousel as it turns.
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class CanvasGroup;
class Graphic;
}  // namespace engine
class MenuLevelItem;
class RemovalTarget;

class ColourAssist : public engine::Component {
  QUINDLE_COMPONENT(ColourAssist)
 public:
  // The panel that asks, once, whether to turn the assist on; optional.
  engine::Handle<engine::CanvasGroup> _Offer;
  // Drawn while the assist is off (the pause menu's button); optional.
  engine::Handle<engine::Graphic> _DisabledModeGraphic;

  static constexpr int kPatterns = 8;
  static constexpr float kOfferSeconds = 12;  // the offer's time on screen, game seconds
  static constexpr float kOfferFade = 0.5f;

  static bool IsEnabled();
  // Stores the setting and saves the store; the table follows at once.
  static void SetEnabled(bool on);

  void Toggle();
  void Accept();   // the offer's Turn on
  void Decline();  // the offer's No thanks

  // The gameplay colours of the scene now running, in pattern order.
  static std::vector<engine::Color> GameplayColours();
  // The same for the given targets (a scene loaded outside the scene manager:
  // quindle-menu's copy of a level).
  static std::vector<engine::Color> GameplayColoursOf(const std::vector<RemovalTarget*>& targets);
  // The shader table: one entry per colour (pattern i for colour i, i below
  // kPatterns), the rest unused; the switch as `on`.
  static void ApplyTable(const std::vector<engine::Color>& colours, bool on);

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CloseOffer();
  // In the menu: the item in front, whose level's colours the table holds.
  MenuLevelItem* ItemInFront() const;
  std::vector<engine::Color> _colours;
  bool _followsMenuItems = false;
  engine::Handle<MenuLevelItem> _item;
  bool _applied = false;
  bool _shownOn = false;
};
