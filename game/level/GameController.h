#pragma once
// GameController: the order of play. It holds the levels (scene + menu item),
// the tutorials (tutorial scene + the level it precedes) and the outro, enters
// levels through their tutorials, records progress when a level completes and
// goes on to the following level (after the final one, to the outro). It lives in the
// menu scene and survives every later scene load.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/core/SceneField.h"

class MenuLevelItem;

struct LevelIcon {
  SceneField _Scene;
  engine::Handle<MenuLevelItem> _MenuIcon;
  // The level's name for players ("First light"); empty when the list gives
  // none. Written with the list by quindle-menu from tools/levelgen/levels/ORDER.
  std::string title;
  void VisitFields(engine::FieldVisitor& v) {
    v.Field("_Scene", _Scene);
    v.Field("_MenuIcon", _MenuIcon);
    v.Field("title", title);
  }
};

struct TutorialScene {
  SceneField _Tutorial;
  SceneField _Level;
  void VisitFields(engine::FieldVisitor& v) {
    v.Field("_Tutorial", _Tutorial);
    v.Field("_Level", _Level);
  }
};

class GameController : public engine::Component {
  QUINDLE_COMPONENT(GameController)
 public:
  std::vector<LevelIcon> levels;
  std::vector<TutorialScene> tutorials;
  SceneField outroScene;

  // Shared with every later scene from the controller's first frame on.
  static inline std::vector<LevelIcon>* _levels = nullptr;
  static inline std::vector<TutorialScene>* _tutorials = nullptr;

  virtual void StartNewGame();
  virtual void ResumeGame();
  static void StartFirstLevel();
  static void Restart();
  static void AnimateIntoLevel(const LevelIcon& level);

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  // Seconds between a scene change's fade and the load.
  static constexpr float kSceneChangeDelay = 1.5f;
  // The scene a level started on its own goes back to.
  static constexpr const char* kMenuScene = "Menu";

  // A level played without a game controller in the run (started on its
  // own, as `--scene Level2` does). Whether a controller has started and is
  // still there:
  static bool IsPresentInternal() { return _levels != nullptr; }
  // The title the level list gives the scene `sceneName` ("First light"), and
  // its number in the list from 1 through `number`; empty (and 0) for a scene
  // not in the list or with no controller.
  static std::string TitleOf(const std::string& sceneName, int* number = nullptr);
  // Stores the active scene's completion, as the controller does for its
  // levels (the list index keys need the list and are left alone).
  static void SaveCompletionWithoutControllerInternal();
  // Fades the screen and 1.5 s later opens the menu scene when the game has
  // one, else loads the active scene again: the player is never left on an
  // empty room.
  static void LeaveLevelWithoutControllerInternal();

 private:
  static void StartNextLevel();
  void HandleLevelCompleteRegistered();
  void HandleLevelCompleteAnimationFinished();
  bool _subscribed = false;
};
