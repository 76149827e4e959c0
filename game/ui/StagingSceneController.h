#pragma once
// StagingSceneController: the boot scene. The logo stands for _Duration
// seconds or until a skip, then a short finish (the logo turns its last
// colour while the music dies away, the glow rises and the screen goes to
// its colour) and the next scene: a newcomer who never finished the first
// tutorial gets it, everyone else the menu. With _PreventScreenSleep the screen stays on for the
// rest of the run.
#include "engine/core/Color.h"
#include "engine/core/Tween.h"
#include "engine/scene/Component.h"
#include "game/core/SceneField.h"

namespace engine {
class Graphic;
}

class StagingSceneController : public engine::Component {
  QUINDLE_COMPONENT(StagingSceneController)
 public:
  float _Duration = 5;
  bool _Skippable = true;
  bool _AutoAdvanceScene = true;
  bool _PreventScreenSleep = false;
  SceneField _MenuScene;
  SceneField _TutorialScene;
  engine::Handle<engine::Graphic> _Logo;
  engine::Color logoFinalColor = engine::Color::White();

  virtual void RequestSkip();

  bool isFinished() const { return _isFinished; }
  bool manualSkipRequested() const { return _manualSkipRequested; }
  // The scene the finish opens, as things stand.
  std::string NextSceneName() const;

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;

  // Length of the finish after a skip and after the automatic advance.
  static constexpr float kSkipFinishSeconds = 1;
  static constexpr float kAutoFinishSeconds = 3;

 private:
  void LoadNextScene();

  float _startTime = 0;
  engine::Tween _loadNextSceneDelayedCall;
  bool _isFinished = false;
  bool _manualSkipRequested = false;
};
