#pragma once
// SceneNameLabel: shows the active scene's name on its Text for the HUD, with
// a space before a trailing number ("Level12" reads "Level 12"), or the
// level's own title when it has a LevelTitle.
#include <string>

#include "engine/scene/Component.h"

class SceneNameLabel : public engine::Component {
  QUINDLE_COMPONENT(SceneNameLabel)
 public:
  // "Level12" -> "Level 12", "Tutorial1" -> "Tutorial 1"; other names as they are.
  static std::string DisplayName(const std::string& sceneName);

  void Start() override;
};
