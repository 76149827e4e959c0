#pragma once
// CameraMouseOrbit: turns the game camera around a target point under a
// dragging finger. The yaw (InputX) and pitch (InputY) targets ease into the
// camera's rotation each frame, and the camera sits on a sphere around the
// target point whose radius blends from distanceHorizontal (looking level) to
// distanceVertical (looking straight up or down). timeSinceLastMove tells the
// removal targets how long the finger has been still.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
}

enum class TargetMode : int32_t { Transform = 0, Position = 1 };

template <>
struct engine::EnumNames<TargetMode> {
  static constexpr std::pair<int, const char*> values[] = {{0, "Transform"}, {1, "Position"}};
};

class CameraMouseOrbit : public engine::Component {
  QUINDLE_COMPONENT(CameraMouseOrbit)
 public:
  TargetMode targetMode = TargetMode::Position;
  engine::Handle<engine::Transform> targetTransform;
  engine::Vector3 targetPosition{0, 0, 0};
  float distanceHorizontal = 60;
  float distanceVertical = 60;
  float cameraSizeHorizontal = 5;
  float cameraSizeVertical = 5;
  float xSpeed = 120;
  float ySpeed = 120;
  float damping = 3;
  bool inverseScreenTopHalf = false;
  bool clampAngle = false;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  bool allowZoom = false;
  float distanceMin = 0.5f;
  float distanceMax = 15;
  bool randomStartRotation = false;
  bool autoMovement = true;
  float autoSpeedX = 0.2f;
  float autoSpeedY = 0.1f;
  float autoSpeedDistance = -0.1f;
  bool interactable = true;
  float timeSinceLastMove = 0;
  bool locked = false;
  bool lockOrthoSize = false;

  float InputX() const { return _inputX; }
  float InputY() const { return _inputY; }

  // Sets both targets and eases once towards them.
  void SetRotation(float inputX, float inputY);
  // A random orientation nearly perpendicular to the current view, at once.
  void SetRandomRotation();
  // One easing step towards the targets, the zoom input, then the pose.
  void UpdateCameraPoseLerp();
  // Places the camera for rotation q around the target point.
  void UpdateCameraPose(const engine::Quaternion& q);
  // Wraps into [-180, 180], then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

 private:
  // Holds the editor-set numbers to ranges the camera can use (a NaN takes
  // the default) and brings runaway angles back by whole turns.
  void SanitizeFields();
  engine::Handle<engine::Camera> _camera;
  float _lastMoveTime = 0;
  float _inputX = 0;
  float _inputY = 0;
  engine::Vector2 _mouseDownPosition{0, 0};
};
