#pragma once
// DragObjectManager: while the primary pointer presses an object that carries
// (itself or through an ancestor) a DragObjectOnPath, the orbit camera is
// locked so the press drags the object instead of turning the view; the
// release unlocks it. After the level is completed no drag starts (and the
// manager no longer reacts at all).
#include "engine/scene/Component.h"

class CameraMouseOrbit;

class DragObjectManager : public engine::Component {
  QUINDLE_COMPONENT(DragObjectManager)
 public:
  engine::Handle<CameraMouseOrbit> cameraOrbit;

  void HandleLevelComplete();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool subscribed_ = false;
};
