#pragma once
// DragObjectOnPath: tags an object as one the player could pull along a
// path. The
// path itself is not part of the game, so the component never moves
// anything: on its first frame it logs that its spline is not set and
// disables itself. DragObjectManager still starts its drag task, which
// follows the held pointer until release; the visible effect of the pair is
// that the camera stops orbiting while the pointer is held on such an object.
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

class DragObjectOnPath : public engine::Component {
  QUINDLE_COMPONENT(DragObjectOnPath)
 public:
  // Starts the drag task.
  void Activate();
  bool IsDragging() const { return dragging_; }

  void Start() override;

 private:
  engine::Task DragObject();
  bool dragging_ = false;
};
