#pragma once
// FramerateMonitor: the frame-rate guard. It counts frames over periods of
// `measurePeriod` seconds of real time; when a period's rate falls below
// `minPerformance` of the application's target rate, post-processing goes
// off and stays off until the process ends (the volume and the camera
// layer on its object, and the global switch), writing
// "Framerate monitor disabling post processing.". Every later slow period
// lowers the quality level one step more (High, Medium, Low). A stall longer
// than a period counts as one period; the next starts after it. The switch
// is process-wide: a monitor in a later scene applies it on its first frame.
#include <cstdint>

#include "engine/scene/Component.h"
#include "game/core/GameStatic.h"

class FramerateMonitor : public engine::Component {
  QUINDLE_COMPONENT(FramerateMonitor)
 public:
  float measurePeriod = 5;
  float minPerformance = 0.75f;
  // Set once post-processing has been switched off; never cleared in a run.
  static inline GameStatic<bool> _computeReduced{false};

  int32_t _accumulator = 0;
  float _nextPeriod = 0;
  int32_t _currentFps = 0;

  int CurrentFps() const { return _currentFps; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  void ReduceCompute();
};
