#include "game/effects/FramerateMonitor.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(FramerateMonitor)

void FramerateMonitor::VisitFields(FieldVisitor& v) {
  v.Field("measurePeriod", measurePeriod);
  v.Field("minPerformance", minPerformance);
}

void FramerateMonitor::Start() {
  _nextPeriod = Time::realtimeSinceStartup() + measurePeriod;
  if (_computeReduced) ReduceCompute();
}

void FramerateMonitor::Update() {
  ++_accumulator;
  const float now = Time::realtimeSinceStartup();
  if (!(now > _nextPeriod)) return;
  _currentFps = static_cast<int32_t>(static_cast<float>(_accumulator) / measurePeriod);
  _accumulator = 0;
  _nextPeriod += measurePeriod;
  // A stall longer than a period (the window held, the machine asleep) ends
  // one period, not every period it spans: counted from the old end, each of
  // the next frames would close a period of one frame and lower the quality
  // again.
  if (now > _nextPeriod) _nextPeriod = now + measurePeriod;
  const Application* app = Application::Current();
  const int target = app ? app->GetTargetFrameRate() : -1;
  // No target (a negative rate): nothing to fall short of.
  if (target <= 0 || !(static_cast<float>(_currentFps) < minPerformance * static_cast<float>(target))) return;
  if (!_computeReduced) {
    _computeReduced = true;
    ReduceCompute();
  } else if (QualitySettings::DecreaseLevel()) {
    Log::Info(std::string("Framerate monitor lowering quality to ") +
              QualitySettings::LevelName(QualitySettings::level()) + ".");
  }
}

void FramerateMonitor::ReduceCompute() {
  Log::Info("Framerate monitor disabling post processing.");
  if (auto* volume = gameObject()->GetComponent<PostProcessVolume>()) volume->set_enabled(false);
  if (auto* layer = gameObject()->GetComponent<PostProcessLayer>()) layer->set_enabled(false);
  QualitySettings::SetPostProcessingEnabled(false);
}
