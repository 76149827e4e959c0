#pragma once
// TutorialCompletionPersistence: stores that a tutorial is done, at the
// moment its final removal finishes the scene. The boot scene reads
// the record to decide whether a new player starts with the first tutorial.
#include <string>

#include "engine/scene/Component.h"

class SceneField;

class TutorialCompletionPersistence : public engine::Component {
  QUINDLE_COMPONENT(TutorialCompletionPersistence)
 public:
  // Whether the completion of `scene` has been recorded.
  static bool IsTutorialCompleted(const SceneField& scene);

  void Start() override;
  void OnDisable() override;

 private:
  static std::string GetFullKey(const std::string& sceneName);
  void HandleLevelCompleteRegistered();
  bool _subscribed = false;
};
