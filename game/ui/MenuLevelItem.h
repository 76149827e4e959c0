#pragma once
// MenuLevelItem: one 3D item of the level select: a level's small room, the
// merch item, or the lock placeholder over a locked level. The item in front
// spins gently around its vertical axis and shows the "_Emission" its
// materials were made with; the others stay put at dimStateEmission. Each
// holds what the carousel reads when it moves there: the camera's orbit
// centre and the sky to blend to. The game controller's level list
// pairs each level scene with its item.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
}

class MenuLevelItem : public engine::Component {
  QUINDLE_COMPONENT(MenuLevelItem)
 public:
  float rotationSpeed = 1;  // turns rotationSpeed x 5 degrees a second while animated
  engine::Handle<engine::Transform> cameraOrigin;
  std::shared_ptr<engine::Material> skyboxMaterial;
  float dimStateEmission = -1;
  bool useMaterialCopy = true;
  // The level's gameplay colours in the colour assist's pattern order, so that
  // the item in front wears the patterns its level will (written by
  // quindle-menu; empty for the merch item and the lock).
  std::vector<engine::Color> gameplayColours;

  void StartAnimation();
  void StopAnimation();
  // Marks the item locked and hides every renderer on it and below it.
  void HideAndLock();
  bool IsLocked() const { return _isLocked; }
  bool IsRotating() const { return _isRotating; }
  // Each handled material with its "_Emission" as found when the item was made.
  const std::vector<std::pair<std::shared_ptr<engine::Material>, float>>& materials() const { return _materials; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnDisable() override;

  static constexpr float kDegreesPerSecond = 5;
  static constexpr float kEmissionSeconds = 1;

 private:
  void TweenEmission(bool bright);
  bool _isRotating = false;
  bool _isLocked = false;
  std::vector<std::pair<std::shared_ptr<engine::Material>, float>> _materials;
};
