/*
 * Runs a carousel along one row in which a single index says which item has the focus: negative
 * for the shop item, then the levels, then the daily item. Start places the row, locks closed
 * levels and sets the first focus. Swipes and arrow keys change the index through MoveLeft and
 * MoveRight, and FocusOnCurrentLevelItem then moves the camera target and blends the sky. Drags,
 * snap-back, focus tweens and the swipe hint all write that same camera target, so a drag first
 * finishes or stops the others. StartCurrentLevel acts on whatever item the index names.
 */
#include "game/ui/LevelSelectController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Ease.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Sequence.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/TimelinePlayer.h"
#include "engine/ui/UITweens.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/level/DailyRooms.h"
#include "game/level/GameController.h"
#include "game/ui/MenuLevelItem.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelSelectController)

namespace {

// Colours and floats are listed apart because they are read and tweened through different material
// calls. OnDisable resets the same six properties, so a property added here needs a reset there
// too.
const char* const kSkyColors[] = {"_Color1", "_Color2"};
const char* const kSkyFloats[] = {"_Intensity", "_Exponent", "_DirectionYaw", "_DirectionPitch"};

// Prefers the graphic assigned to the button, then one on the button's own object. A null button
// gives null, so callers can pass an unresolved handle straight in.
Graphic* TargetGraphic(Button* b) {
  if (!b) return nullptr;
  if (Graphic* g = b->targetGraphic.Get()) return g;
  return b->gameObject()->GetComponent<Graphic>();
}

}  // namespace

void LevelSelectController::VisitFields(FieldVisitor& v) {
  v.Field("levelIconGap", levelIconGap);
  v.Field("levelIconGapFromScreenSize", levelIconGapFromScreenSize);
  v.Field("unlockAllLevels", unlockAllLevels);
  v.Field("lockedLevelPrefab", lockedLevelPrefab);
  v.Field("clickArea", clickArea);
  v.Field("swipeArea", swipeArea);
  v.Field("buttonLeft", buttonLeft);
  v.Field("buttonRight", buttonRight);
  v.Field("swipeInstructionAnimation", swipeInstructionAnimation);
  v.Field("secondsToActivateLevelSelect", secondsToActivateLevelSelect);
  v.Field("moveLeftCapacity", moveLeftCapacity);
  v.Field("merchItem", merchItem);
  v.Field("dailyItem", dailyItem);
  v.Field("merchUrl", merchUrl);
  v.Field("koFiButton", koFiButton);
}

void LevelSelectController::VisitOperations(OperationVisitor& v) {
  v.Operation("MoveLeft", &LevelSelectController::MoveLeft);
  v.Operation("MoveRight", &LevelSelectController::MoveRight);
  v.Operation("StartCurrentLevel", &LevelSelectController::StartCurrentLevel);
}

void LevelSelectController::Awake() { _gameController = gameObject()->GetComponent<GameController>(); }

int LevelSelectController::levelCount() const {
  GameController* gc = _gameController.Get();
  return gc ? static_cast<int>(gc->levels.size()) : 0;
}

// With eight levels the last index is 8 when there is a daily item and 7 when there is none. With
// neither levels nor a daily item it is -1.
int LevelSelectController::lastIndex() const { return levelCount() - 1 + (dailyItem ? 1 : 0); }

// The daily index equals the level count, one past the end of the list, so it must be tested
// before the range check. Without a daily item that index falls through and gives null.
MenuLevelItem* LevelSelectController::ItemAt(int index) const {
  if (index < 0) return merchItem.Get();
  if (index == levelCount() && dailyItem) return dailyItem.Get();
  GameController* gc = _gameController.Get();
  if (!gc || index >= static_cast<int>(gc->levels.size())) return nullptr;
  return gc->levels[index]._MenuIcon.Get();
}

// A missing item yields the present camera target, so a tween or snap towards it leaves the camera
// where it is.
Vector3 LevelSelectController::CameraOriginOf(MenuLevelItem* item) const {
  if (!item) return CameraTarget();
  if (Transform* o = item->cameraOrigin.Get()) return o->position();
  return item->transform()->position();
}

Vector3 LevelSelectController::CameraTarget() const {
  CameraMouseOrbit* orbit = _cameraOrbit.Get();
  return orbit ? orbit->targetPosition : Vector3(0);
}

void LevelSelectController::SetCameraTarget(const Vector3& p) {
  if (CameraMouseOrbit* orbit = _cameraOrbit.Get()) orbit->targetPosition = p;
}

bool LevelSelectController::InItsScene() const {
  return Runtime::Current() && Runtime::Current()->scenes().activeSceneName() == _sceneName;
}

// Level i is open when it or the level before it was completed; every other
// level past the first is hidden under a copy of the lock template (once).
void LevelSelectController::LockLevelsNotYetOpen() {
  // Can run more than once, from Start and from RefreshFromStore. It only adds locks: nothing here
  // opens an item that was locked earlier.
  GameController* gc = _gameController.Get();
  if (unlockAllLevels || !gc) return;
  Preferences& prefs = Preferences::Current();
  auto completed = [&](int i) {
    // The key is built from the scene name, not the list index, so a completion mark follows its
    // level when the list is reordered. Only the key's presence counts, not its value.
    return prefs.HasKey(PlayerPrefsConstants::GetLevelCompletedKey(gc->levels[i]._Scene.SceneName()));
  };
  const int n = levelCount();
  // Starts at 1, so the first level is never locked here. If only level 0 is completed, level 1 is
  // open through the level before it, and level 2 is locked.
  for (int i = 1; i < n; ++i) {
    MenuLevelItem* item = ItemAt(i);
    // The IsLocked test keeps a second run from placing another lock copy over the same item.
    if (!item || item->IsLocked() || completed(i) || completed(i - 1)) continue;
    Transform* t = item->transform();
    GameObject* lock = lockedLevelPrefab ? Resources::Instantiate(lockedLevelPrefab, t->position(), t->rotation())
                                         : nullptr;
    MenuLevelItem* lockItem = lock ? lock->GetComponent<MenuLevelItem>() : nullptr;
    if (lockItem) lockItem->StartAnimation();
    item->HideAndLock();
    // The hidden item takes over the lock's sky, so focusing a locked level blends to the lock's
    // look instead of showing the level's own.
    if (lockItem) item->skyboxMaterial = lockItem->skyboxMaterial;
  }
}

void LevelSelectController::RefreshFromStore() {
  if (!_started || !InItsScene()) return;
  LockLevelsNotYetOpen();
  Preferences& prefs = Preferences::Current();
  const int n = levelCount();
  int s = prefs.GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, 0);
  // std::clamp needs its lower bound not to exceed the upper one, which an empty list (0 and -1)
  // would break.
  if (n > 0) s = std::clamp(s, 0, n - 1);
  // The stored index s stays untouched for the button test at the end. With s = 5 and levels 3 to
  // 5 locked, the focus lands on 2 while s > 0 still holds.
  int focus = s;
  while (focus >= 1 && ItemAt(focus) && ItemAt(focus)->IsLocked()) --focus;
  if (focus != _currentItemIndex) {
    // The old item must be dimmed before the index changes, since the index is the only record of
    // which item is lit.
    if (MenuLevelItem* item = ItemAt(_currentItemIndex)) item->StopAnimation();
    _currentItemIndex = focus;
    FocusOnCurrentLevelItem(true);
  } else {
    UpdateNavigationButtonsVisibility();
  }
  if (Button* kofi = koFiButton.Get()) kofi->gameObject()->SetActive(s > 0);
}

void LevelSelectController::Start() {
  _startTime = Time::time();
  _sceneName = Runtime::Current()->scenes().activeSceneName();
  const int n = levelCount();

  // The gap: the focused item's neighbour starts just outside the screen.
  if (levelIconGapFromScreenSize && n > 0) {
    // Projects the middle of the right screen edge to the depth of the first item and measures
    // from that item to the edge. The configured gap is the minimum: with the item at x = 0 and
    // the edge at 7.2, a gap of 5 becomes 7.2, while an edge at 2.8 leaves it at 5.
    Camera* cam = Camera::main();
    MenuLevelItem* first = ItemAt(0);
    if (cam && first) {
      const Vector3 p = first->transform()->position();
      const Vector3 c = cam->transform()->position();
      const Vector3 w = cam->ScreenToWorldPoint(
          Vector3(static_cast<float>(Screen::width()), Screen::height() * 0.5f, std::fabs(p.z - c.z)));
      levelIconGap.x = std::max(levelIconGap.x, w.x - p.x);
    }
  }

  // Placement along the row.
  if (MenuLevelItem* merch = merchItem.Get()) merch->transform()->SetPosition(levelIconGap * -1.05f);
  // Positions are multiples of the gap from the world origin. With a gap of 5 the shop item stands
  // at -5.25, level 2 at 10, and the daily item of an eight-level list at 40.
  for (int i = 0; i < n; ++i)
    if (MenuLevelItem* item = ItemAt(i)) item->transform()->SetPosition(levelIconGap * static_cast<float>(i));
  if (MenuLevelItem* daily = dailyItem.Get()) daily->transform()->SetPosition(levelIconGap * static_cast<float>(n));

  // Must follow the placement, because each lock copy is created at its item's current position,
  // and must precede the initial focus, which steps back past locked items.
  LockLevelsNotYetOpen();

  // Drag threshold, raised for dense screens.
  if (EventSystem* events = EventSystem::current()) {
    const int t = events->pixelDragThreshold;
    // The threshold scales from a base of 160 dots per inch and is never lowered: 10 pixels become
    // 20 at 320 dpi, and stay 10 at 160 or when the dpi reads 0.
    events->pixelDragThreshold = std::max(t, static_cast<int>(Screen::dpi() * t / 160.0f));
    _dragThreshold = events->pixelDragThreshold;
  }

  // Sky.
  _skybox = RenderSettings::skybox();
  // The tweens change this material in place, so its colours are kept for OnDisable to put back.
  if (_skybox) {
    _skyboxColorOriginal1 = _skybox->GetColor("_Color1");
    _skyboxColorOriginal2 = _skybox->GetColor("_Color2");
  }

  // Input wiring.
  if (EventTrigger* click = clickArea.Get()) {
    click->AddListener(PointerEventType::BeginDrag, [this](PointerEventData& e) { HandleClickRegionBeginDrag(e); });
    click->AddListener(PointerEventType::EndDrag, [this](PointerEventData& e) { HandleClickRegionEndDrag(e); });
    click->AddListener(PointerEventType::Drag, [this](PointerEventData& e) { HandleSwipeRegionDrag(e); });
    // Only the click area starts a level. The swipe area has the same drag rules but no click
    // listener.
    click->AddListener(PointerEventType::PointerClick, [this](PointerEventData&) { StartCurrentLevel(); });
  }
  if (EventTrigger* swipe = swipeArea.Get()) {
    swipe->AddListener(PointerEventType::BeginDrag, [this](PointerEventData& e) { HandleSwipeRegionBeginDrag(e); });
    swipe->AddListener(PointerEventType::EndDrag, [this](PointerEventData& e) { HandleSwipeRegionEndDrag(e); });
    swipe->AddListener(PointerEventType::Drag, [this](PointerEventData& e) { HandleSwipeRegionDrag(e); });
  }

  // Initial focus: the last level started (brought into the list: the list
  // may have changed since it was stored), stepped back past locked levels.
  Preferences& prefs = Preferences::Current();
  int s = prefs.GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, 0);
  if (n > 0) s = std::clamp(s, 0, n - 1);
  const int m = prefs.GetInt(PlayerPrefsConstants::LEVEL_COMPLETED_MAX_INDEX_KEY, -1);
  _currentItemIndex = s;
  while (_currentItemIndex >= 1 && ItemAt(_currentItemIndex) && ItemAt(_currentItemIndex)->IsLocked()) --_currentItemIndex;

  // Camera.
  if (auto* orbit = Runtime::Current()->scenes().FindObjectOfType<CameraMouseOrbit>()) {
    // The handle has to be set before SetCameraTarget, which writes through it and does nothing
    // without it. Position mode goes with that, as the camera is steered by writing
    // targetPosition.
    _cameraOrbit = orbit;
    orbit->targetMode = TargetMode::Position;
    SetCameraTarget(CameraOriginOf(ItemAt(_currentItemIndex)));
  }
  // The camera goes to the first focus at once, without a tween; the sky still blends.
  FocusOnCurrentLevelItem(false);

  // The hint plays only when the highest completed index is exactly 0 and no later level was
  // started. A store with no completed index reads -1 and gets no hint.
  if (m == 0 && s <= 0 && swipeInstructionAnimation) PlaySwipeInstruction();

  if (Button* kofi = koFiButton.Get()) {
    if (Graphic* g = TargetGraphic(kofi)) {
      // Made transparent before the object is activated, so the button fades in after its delay
      // instead of showing at full strength first.
      g->SetColor(Color(1, 1, 1, 0));
      UITweens::Fade(g, 0.7f, 1).SetDelay(1.5f);
    }
    kofi->gameObject()->SetActive(s > 0);
  }
  // Set last: until then RefreshFromStore and OnDisable return early, as the row and the saved sky
  // colours are not ready.
  _started = true;
}

void LevelSelectController::FocusOnCurrentLevelItem(bool animate) {
  MenuLevelItem* item = ItemAt(_currentItemIndex);
  if (!item) return;
  item->StartAnimation();
  const Vector3 to = CameraOriginOf(item);
  if (animate) {
    // The tween is kept so the next drag can finish it and StartCurrentLevel can see how far it
    // has come. Linking it to this component ties its life to the component's.
    _changeFocusTween = Tweens::To([this] { return CameraTarget(); }, [this](const Vector3& p) { SetCameraTarget(p); },
                                   to, kFocusSeconds)
                            .SetEase(Ease::OutExpo)
                            .SetLink(this);
  } else {
    SetCameraTarget(to);
  }
  // The target look is read once here and each property gets its own duration. An item without a
  // sky material leaves the sky as it was.
  if (_skybox && item->skyboxMaterial) {
    const Material& look = *item->skyboxMaterial;
    MaterialTweens::Color(_skybox, kSkyColors[0], look.GetColor(kSkyColors[0]), 0.5f);
    MaterialTweens::Color(_skybox, kSkyColors[1], look.GetColor(kSkyColors[1]), 1.0f);
    for (const char* f : kSkyFloats) MaterialTweens::Float(_skybox, f, look.GetFloat(f), 0.75f);
  }
  UpdateNavigationButtonsVisibility();
}

// The whole button fades, its glyph with its circle: a glyph left standing
// alone reads as a button that still leads somewhere.
void LevelSelectController::FadeNavigationButton(Button* button, bool shown) {
  if (!button) return;
  std::vector<Graphic*> graphics = button->gameObject()->GetComponentsInChildren<Graphic>(true);
  // The target graphic may sit outside the button's own hierarchy, so it is added by hand, but
  // only if not yet listed, or it would get two fades.
  if (Graphic* target = TargetGraphic(button); target && std::find(graphics.begin(), graphics.end(), target) == graphics.end())
    graphics.push_back(target);
  for (Graphic* g : graphics) UITweens::Fade(g, shown ? 1.0f : 0.0f, 1);
}

void LevelSelectController::UpdateNavigationButtonsVisibility() {
  const int n = levelCount();
  // With moveLeftCapacity 1 the left button shows at index 0 and fades at -1, the shop item; with
  // 0 it is already faded at index 0. MoveLeft repeats the same limit, since keys do not go
  // through the button.
  FadeNavigationButton(buttonLeft.Get(), _currentItemIndex > -moveLeftCapacity);
  FadeNavigationButton(buttonRight.Get(), _currentItemIndex < lastIndex());
}

void LevelSelectController::MoveLeft() {
  if (_currentItemIndex <= -moveLeftCapacity) return;
  // The looping hint moves the same camera target as the focus tween below, so it has to end
  // first.
  StopSwipeInstruction();
  MenuLevelItem* item = ItemAt(_currentItemIndex);
  if (!item) return;
  item->StopAnimation();
  --_currentItemIndex;
  FocusOnCurrentLevelItem(true);
}

void LevelSelectController::MoveRight() {
  if (!_gameController || _currentItemIndex >= lastIndex()) return;
  MenuLevelItem* item = ItemAt(_currentItemIndex);
  if (!item) return;
  item->StopAnimation();
  ++_currentItemIndex;
  FocusOnCurrentLevelItem(true);
}

void LevelSelectController::HandleSwipeRegionBeginDrag(PointerEventData&) {
  // Completing before killing puts the camera on an item's origin instead of somewhere between
  // two. The focus tween is completed second, so if an arrow key moved the focus during a
  // snap-back, the newer item's position wins.
  if (_snapBackTween.IsActive()) _snapBackTween.Complete();
  _snapBackTween.Kill();
  if (_changeFocusTween.IsActive()) _changeFocusTween.Complete();
  _changeFocusTween.Kill();
  StopSwipeInstruction();
}

void LevelSelectController::HandleSwipeRegionDrag(PointerEventData& e) {
  if (!_cameraOrbit) return;
  const float dpi = Screen::dpi() > 0 ? Screen::dpi() : kFallbackDpi;
  Vector3 target = CameraTarget();
  // The offset is measured from the press position, not from the last event, so it does not add up
  // over a drag. At 160 dpi, 80 pixels to the right is half an inch and moves the target 2.5 units
  // left, which makes the row follow the finger.
  target.x = CameraOriginOf(ItemAt(_currentItemIndex)).x + (e.position.x - e.pressPosition.x) / dpi * -kDragUnitsPerInch;
  SetCameraTarget(target);
}

bool LevelSelectController::SwipeRejected(const PointerEventData& e) const {
  const float t = static_cast<float>(_dragThreshold);
  const Vector2 d = e.position - e.pressPosition;
  const int i = _currentItemIndex;
  const int n = levelCount();
  // Tests the item component, not its lock. HideAndLock turns off renderers only, so a locked
  // level still passes and can take the focus.
  auto open = [this](int k) {
    MenuLevelItem* item = ItemAt(k);
    return item && item->isActiveAndEnabled();
  };
  // With a threshold of 10 a swipe must span at least 50 pixels and be no steeper than it is wide:
  // (60, 20) passes, (40, 20) is too short at about 45, and (50, 60) is too steep.
  if (glm::length(d) < 5 * t || std::fabs(d.x) < t) return true;
  if (std::fabs(d.x) < std::fabs(d.y)) return true;
  // From index 0 the step to the shop item is governed by moveLeftCapacity alone; the neighbour is
  // tested from index 1 up.
  if (d.x > 0 && (i <= -moveLeftCapacity || (i >= 1 && !open(i - 1)))) return true;
  if (d.x < 0 && (i >= lastIndex() || !open(i + 1))) return true;
  return false;
}

void LevelSelectController::SnapBack() {
  // Undoes the offset left by a rejected drag. The tween is stored so that a new drag can finish
  // it first.
  _snapBackTween = Tweens::To([this] { return CameraTarget(); }, [this](const Vector3& p) { SetCameraTarget(p); },
                              CameraOriginOf(ItemAt(_currentItemIndex)), kSnapBackSeconds)
                       .SetEase(Ease::OutExpo)
                       .SetLink(this);
}

void LevelSelectController::HandleSwipeRegionEndDrag(PointerEventData& e) {
  if (SwipeRejected(e)) {
    SnapBack();
    return;
  }
  // Dragging to the right pulls the previous item into view, hence MoveLeft for a positive
  // distance.
  if (e.position.x - e.pressPosition.x > 0) MoveLeft();
  else MoveRight();
}

void LevelSelectController::HandleClickRegionBeginDrag(PointerEventData& e) {
  // While this is set StartCurrentLevel returns at once, so a click that arrives during a drag
  // starts nothing.
  _draggingInClickRegion = true;
  HandleSwipeRegionBeginDrag(e);
}

void LevelSelectController::HandleClickRegionEndDrag(PointerEventData& e) {
  _draggingInClickRegion = false;
  HandleSwipeRegionEndDrag(e);
}

void LevelSelectController::StartCurrentLevel() {
  if (Time::time() - _startTime < secondsToActivateLevelSelect || _draggingInClickRegion) return;
  // Drops taps early in a focus move, when the index already names the new item but the camera is
  // still travelling. At an elapsed value of 0.4 a tap is ignored; from 1 on it counts even if the
  // tween is still active.
  if (_changeFocusTween.IsActive() && _changeFocusTween.Elapsed() > 0 && _changeFocusTween.Elapsed() < 1) return;
  if (_currentItemIndex < 0) {
    // No address, no shop: nothing to open (the menu then keeps the focus
    // off the shop item, moveLeftCapacity 0).
    if (Application* app = Application::Current(); app && !merchUrl.empty()) app->OpenURL(merchUrl);
    return;
  }
  // Has to come before the level list is indexed below, because this index is one past its end.
  if (_currentItemIndex == levelCount() && dailyItem) {
    // Today's daily room, made on this device the first time.
    if (_dailyOpening) return;
    // Nothing in this class clears the flag, so further taps on the daily item do not open the
    // room again.
    _dailyOpening = true;
    if (Graphic* g = TargetGraphic(koFiButton.Get())) UITweens::Fade(g, 0, 1);
    DailyRooms::Open(DailyDate::Today());
    return;
  }
  MenuLevelItem* item = ItemAt(_currentItemIndex);
  GameController* gc = _gameController.Get();
  if (!item || !gc || item->IsLocked()) return;
  // Disabling the component stops its Update, which would otherwise keep turning the item against
  // the tilt tween below.
  item->set_enabled(false);
  Transform* t = item->transform();
  Tweens::Scale(t, Vector3(0.1f), 2).SetRelative();
  Tweens::LocalRotate(t, Vector3(-10, 0, 0), 4).SetRelative();
  if (Graphic* g = TargetGraphic(koFiButton.Get())) UITweens::Fade(g, 0, 1);
  GameController::AnimateIntoLevel(gc->levels[_currentItemIndex]);
}

void LevelSelectController::PlaySwipeInstruction() {
  Image* image = swipeInstructionAnimation.Get();
  if (!image) return;
  TimelinePlayer* timeline = image->gameObject()->GetComponent<TimelinePlayer>();
  if (!timeline) return;
  Color c = image->color();
  c.a = 0;
  image->SetColor(c);
  image->gameObject()->SetActive(true);
  // The callback outlives this call and runs again on every loop, so it holds a handle and does
  // nothing once the player is gone.
  Handle<TimelinePlayer> player(timeline);
  auto get = [this] { return CameraTarget(); };
  auto set = [this](const Vector3& p) { SetCameraTarget(p); };
  // One round lasts 12.7 seconds: 1 + 3.2 + 1.5 + 2 + 5. The two relative moves of +5 and -5
  // cancel out, so each round ends where it began. The image is set as target so that
  // StopSwipeInstruction can find the loop and kill it.
  Tweens::Sequence()
      .AppendInterval(1)
      .AppendCallback([player] {
        if (TimelinePlayer* p = player.Get()) p->Play();
      })
      .AppendInterval(3.2f)
      .Append(Tweens::To(get, set, Vector3(5, 0, 0), 1.5f).SetRelative())
      .Append(Tweens::To(get, set, Vector3(-5, 0, 0), 2).SetRelative().SetEase(Ease::OutExpo))
      .AppendInterval(5)
      .SetLoops(-1, LoopType::Restart)
      .SetTarget(image)
      .SetLink(this);
}

void LevelSelectController::StopSwipeInstruction() {
  Image* image = swipeInstructionAnimation.Get();
  // An inactive image means the hint was never shown or has already faded out, so calls from every
  // drag and left move cost nothing.
  if (!image || !image->gameObject()->activeSelf()) return;
  TimelinePlayer* timeline = image->gameObject()->GetComponent<TimelinePlayer>();
  if (!timeline) return;
  timeline->Stop();
  Tweens::Kill(image, true);
  Handle<GameObject> go(image->gameObject());
  UITweens::Fade(image, 0, 0.5f).OnComplete([go] {
    if (GameObject* g = go.Get()) g->SetActive(false);
  });
}

void LevelSelectController::Update() {
  if (!InItsScene()) return;
  if (Input::GetKeyDown(KeyCode::Left)) MoveLeft();
  else if (Input::GetKeyDown(KeyCode::Right)) MoveRight();

  // Seven touches, with the first just begun, store the last level's index as the highest
  // completed one (7 for eight levels), save it, and load the active scene again.
  if (Input::touchCount() == 7 && Input::GetTouch(0).phase == TouchPhase::Began) {
    Preferences& prefs = Preferences::Current();
    prefs.SetInt(PlayerPrefsConstants::LEVEL_COMPLETED_MAX_INDEX_KEY, levelCount() - 1);
    prefs.Save();
    SceneManager& scenes = Runtime::Current()->scenes();
    scenes.LoadScene(scenes.activeSceneName());
  }
}

void LevelSelectController::OnDisable() {
  // Before Start has finished there are no saved colours to put back, and in another scene the sky
  // is no longer this component's to change. The four floats return to fixed values, not to
  // recorded ones.
  if (!_skybox || !_started || !InItsScene()) return;
  _skybox->SetColor("_Color1", _skyboxColorOriginal1);
  _skybox->SetColor("_Color2", _skyboxColorOriginal2);
  _skybox->SetFloat("_Intensity", 1);
  _skybox->SetFloat("_Exponent", 1);
  _skybox->SetFloat("_DirectionYaw", 0);
  _skybox->SetFloat("_DirectionPitch", 0);
}
