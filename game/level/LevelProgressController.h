#pragma once
// LevelProgressController: counts the removal targets still to go, announces
// the level's completion when none is left and plays the completion sequence
// (camera drift, emission wave, bloom, and the animation-finished event four
// seconds later). A tutorial with stages does not complete when a stage is
// cleared: the count grows by the targets of the stage that follows.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

class RemovalTarget;

class LevelProgressController : public engine::Component {
  QUINDLE_COMPONENT(LevelProgressController)
 public:
  // Editor toggle drawn as a button; runs LogActiveTargetsRequested.
  bool _LogActiveTargets = false;

  int32_t numTargetsLeft() const { return _numTargetsLeft; }
  void SetNumTargetsLeft(int32_t value) { _numTargetsLeft = value; }
  // True once the level has completed (it does so at most once).
  bool completed() const { return _completed; }
  void InitializeTargets();
  // Logs the active targets, one line each (name, colour, place, last
  // check). A scene may bind it (a button's onClick); the development view
  // runs it on L.
  void LogActiveTargetsRequested();
  const std::vector<engine::Handle<RemovalTarget>>& allTargets() const { return _allTargets; }

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 protected:
  virtual void HandleTargetRemoved();

 private:
  static void CompleteLevel();
  std::vector<engine::Handle<RemovalTarget>> _allTargets;
  int32_t _numTargetsLeft = 0;
  bool _completed = false;  // a level completes at most once
};
