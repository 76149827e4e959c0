#pragma once
// LevelSelectController: the menu's level select. A row of 3D items, one per
// level of the game controller's list in play order, with the merch item left
// of the first and the daily room's item right of the last; the orbit
// camera looks at the focused item's camera origin.
// Swipes (touch or mouse drags over the click or swipe area), the arrow keys
// and two navigation buttons move the focus; a tap on the click area starts
// the focused level. Locked levels (neither they nor the level before them
// completed) are hidden under a copy of the lock template. The sky blends to
// the focused item's look and is restored when the component is disabled.
// Sits on the game controller's object.
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Tween.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class EventTrigger;
class Image;
class Material;
class Template;
struct PointerEventData;
}  // namespace engine

class CameraMouseOrbit;
class GameController;
class MenuLevelItem;

class LevelSelectController : public engine::Component {
  QUINDLE_COMPONENT(LevelSelectController)
 public:
  LevelSelectController() = default;
  // Takes the sky material the carousel starts from; the first frame replaces
  // it with the scene's.
  explicit LevelSelectController(std::shared_ptr<engine::Material> skybox) : _skybox(std::move(skybox)) {}

  engine::Vector3 levelIconGap{5, 0, 0};
  bool levelIconGapFromScreenSize = true;
  bool unlockAllLevels = false;
  std::shared_ptr<engine::Template> lockedLevelPrefab;
  engine::Handle<engine::EventTrigger> clickArea;
  engine::Handle<engine::EventTrigger> swipeArea;
  engine::Handle<engine::Button> buttonLeft;
  engine::Handle<engine::Button> buttonRight;
  engine::Handle<engine::Image> swipeInstructionAnimation;
  float secondsToActivateLevelSelect = 1;
  int32_t moveLeftCapacity = 1;
  engine::Handle<MenuLevelItem> merchItem;
  // The "Daily room" item after the last level (index levelCount()): a tap
  // opens today's daily room (DailyRooms). None: the row ends at the last level.
  engine::Handle<MenuLevelItem> dailyItem;
  std::string merchUrl;
  engine::Handle<engine::Button> koFiButton;

  virtual void MoveLeft();
  virtual void MoveRight();
  virtual void StartCurrentLevel();
  virtual void HandleSwipeRegionBeginDrag(engine::PointerEventData& e);
  virtual void HandleSwipeRegionEndDrag(engine::PointerEventData& e);
  virtual void HandleClickRegionBeginDrag(engine::PointerEventData& e);
  virtual void HandleClickRegionEndDrag(engine::PointerEventData& e);
  void HandleSwipeRegionDrag(engine::PointerEventData& e);
  void HandleClickRegionDrag(engine::PointerEventData& e) { HandleSwipeRegionDrag(e); }

  void FocusOnCurrentLevelItem(bool animate);
  // Reads the store again and shows what it now holds: levels no longer open
  // are locked, and the focus steps back to the last level started (or the
  // nearest open one before it). Called after the progress was reset; the
  // menu scene stays.
  void RefreshFromStore();
  void UpdateNavigationButtonsVisibility();
  void PlaySwipeInstruction();
  void StopSwipeInstruction();

  int currentItemIndex() const { return _currentItemIndex; }
  // The drag threshold the swipe rules use (pixels), raised for the screen's DPI.
  int dragThreshold() const { return _dragThreshold; }
  // Number of levels in the carousel.
  int levelCount() const;
  // The index of the row's last item: the daily item when there is one.
  int lastIndex() const;
  // Level item i, or the merch item for a negative index; null when missing.
  MenuLevelItem* ItemAt(int index) const;

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  static constexpr float kFocusSeconds = 2;
  static constexpr float kSnapBackSeconds = 0.5f;
  // World units the row follows the finger per inch dragged.
  static constexpr float kDragUnitsPerInch = 5;
  // Assumed when the platform reports no DPI (a headless run).
  static constexpr float kFallbackDpi = 160;

 private:
  engine::Vector3 CameraOriginOf(MenuLevelItem* item) const;
  bool SwipeRejected(const engine::PointerEventData& e) const;
  void SnapBack();
  void LockLevelsNotYetOpen();
  void FadeNavigationButton(engine::Button* button, bool shown);
  void SetCameraTarget(const engine::Vector3& p);
  engine::Vector3 CameraTarget() const;

  engine::Handle<GameController> _gameController;
  engine::Handle<CameraMouseOrbit> _cameraOrbit;
  int _currentItemIndex = 0;
  bool _draggingInClickRegion = false;
  std::shared_ptr<engine::Material> _skybox;
  engine::Color _skyboxColorOriginal1;
  engine::Color _skyboxColorOriginal2;
  float _startTime = 0;
  engine::Tween _changeFocusTween;
  engine::Tween _snapBackTween;
  int _dragThreshold = 10;
  bool _started = false;
  bool _dailyOpening = false;
  // The menu scene it was started in. Its scene object outlives that scene
  // (it carries the game controller); in any later scene it stays still:
  // no arrow keys, no sky changes (the engine has put the sky back).
  std::string _sceneName;
  bool InItsScene() const;
};
