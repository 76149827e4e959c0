#include "game/camera/CameraMouseOrbit.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "game/core/Utils.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(CameraMouseOrbit)

void CameraMouseOrbit::VisitFields(FieldVisitor& v) {
  v.Field("targetMode", targetMode);
  v.Field("targetTransform", targetTransform);
  v.Field("targetPosition", targetPosition);
  v.Field("distanceHorizontal", distanceHorizontal);
  v.Field("distanceVertical", distanceVertical);
  v.Field("cameraSizeHorizontal", cameraSizeHorizontal);
  v.Field("cameraSizeVertical", cameraSizeVertical);
  v.Field("xSpeed", xSpeed);
  v.Field("ySpeed", ySpeed);
  v.Field("damping", damping);
  v.Field("inverseScreenTopHalf", inverseScreenTopHalf);
  v.Field("clampAngle", clampAngle);
  v.Field("yMinLimit", yMinLimit);
  v.Field("yMaxLimit", yMaxLimit);
  v.Field("allowZoom", allowZoom);
  v.Field("distanceMin", distanceMin);
  v.Field("distanceMax", distanceMax);
  v.Field("randomStartRotation", randomStartRotation);
  v.Field("autoMovement", autoMovement);
  v.Field("autoSpeedX", autoSpeedX);
  v.Field("autoSpeedY", autoSpeedY);
  v.Field("autoSpeedDistance", autoSpeedDistance);
  v.Field("interactable", interactable);
  v.Field("timeSinceLastMove", timeSinceLastMove);
  v.Field("locked", locked);
  v.Field("lockOrthoSize", lockOrthoSize);
}

namespace {

// Ranges the camera's numbers are held to when the component reads them. A
// scene or a script may hold any float; past these the camera is lost in
// any case, and far beyond them the ray casts and rotations stop working.
constexpr float kMaxDistance = 1e5f;
constexpr float kMaxSpeed = 1e5f;
constexpr float kMaxDamping = 1e3f;
constexpr float kMaxCoordinate = 1e6f;
// A yaw that keeps growing (hours of drift, a wild script) is brought back
// by whole turns beyond this, before float steps get coarse.
constexpr float kMaxYaw = 36000;

// Whole turns off an angle beyond a half turn, as repeated adding or
// subtracting of 360 would give ((-180, 180] from above, [-180, 180) from
// below), but exact and in one step for any size.
float WrapHalfTurns(float angle) {
  if (angle > 180) {
    angle = std::fmod(angle, 360.0f);
    if (angle > 180) angle -= 360;
  } else if (angle < -180) {
    angle = std::fmod(angle, 360.0f);
    if (angle < -180) angle += 360;
  }
  return angle;
}

float Sane(float v, float lo, float hi, float fallback) {
  if (std::isnan(v)) return fallback;
  return Mathf::Clamp(v, lo, hi);
}

}  // namespace

void CameraMouseOrbit::SanitizeFields() {
  distanceHorizontal = Sane(distanceHorizontal, -kMaxDistance, kMaxDistance, 60);
  distanceVertical = Sane(distanceVertical, -kMaxDistance, kMaxDistance, 60);
  cameraSizeHorizontal = Sane(cameraSizeHorizontal, -kMaxDistance, kMaxDistance, 5);
  cameraSizeVertical = Sane(cameraSizeVertical, -kMaxDistance, kMaxDistance, 5);
  distanceMin = Sane(distanceMin, -kMaxDistance, kMaxDistance, 0.5f);
  distanceMax = Sane(distanceMax, -kMaxDistance, kMaxDistance, 15);
  xSpeed = Sane(xSpeed, -kMaxSpeed, kMaxSpeed, 120);
  ySpeed = Sane(ySpeed, -kMaxSpeed, kMaxSpeed, 120);
  damping = Sane(damping, 0, kMaxDamping, 3);
  yMinLimit = Sane(yMinLimit, -kMaxYaw, kMaxYaw, -20);
  yMaxLimit = Sane(yMaxLimit, -kMaxYaw, kMaxYaw, 80);
  autoSpeedX = Sane(autoSpeedX, -kMaxSpeed, kMaxSpeed, 0.2f);
  autoSpeedY = Sane(autoSpeedY, -kMaxSpeed, kMaxSpeed, 0.1f);
  autoSpeedDistance = Sane(autoSpeedDistance, -kMaxSpeed, kMaxSpeed, -0.1f);
  for (int i = 0; i < 3; ++i) targetPosition[i] = Sane(targetPosition[i], -kMaxCoordinate, kMaxCoordinate, 0);
  if (!std::isfinite(_inputX)) _inputX = 0;
  if (!std::isfinite(_inputY)) _inputY = 0;
  if (std::fabs(_inputX) > kMaxYaw) _inputX = WrapHalfTurns(_inputX);
  if (std::fabs(_inputY) > kMaxYaw) _inputY = WrapHalfTurns(_inputY);
}

void CameraMouseOrbit::Awake() {
  SanitizeFields();
  _camera = Camera::main();
  if (randomStartRotation) SetRandomRotation();
  Vector3 e = transform()->eulerAngles();
  _inputX = e.y;
  _inputY = e.x;
  UpdateCameraPoseLerp();
  if (auto* body = gameObject()->GetComponent<Rigidbody>()) body->SetFreezeRotation(true);
}

void CameraMouseOrbit::Update() {
  SanitizeFields();
  if (targetMode == TargetMode::Transform) {
    if (Transform* t = targetTransform.Get()) targetPosition = t->position();
    else Log::Warning("Reference transform is not set.");
  }
  bool overUI = Utils::IsPointerOverUIObject();
  float now = Time::time();
  bool touching = Input::touchCount() > 0;
  if (touching) {
    Touch t = Input::GetTouch(0);
    if ((t.deltaPosition.x != 0 || t.deltaPosition.y != 0) && !overUI) _lastMoveTime = now;
  }
  timeSinceLastMove = now - _lastMoveTime;

  if (!overUI && touching && interactable && !locked) {
    if (Input::GetMouseButtonDown(0)) _mouseDownPosition = Vector2(Input::mousePosition());
    Touch t = Input::GetTouch(0);
    Vector2 delta = t.deltaPosition;
    float dpi = Screen::dpi();
    float s = 1;
    if (t.deltaTime > 0) s = glm::length(delta) / dpi / t.deltaTime;
    s = Mathf::Clamp(s, 0.0f, 2.25f);
    float dx, dy;
    if (dpi > 0) {
      dx = s * (delta.x / dpi * xSpeed * 10);
      dy = s * (delta.y / dpi * ySpeed * 10);
    } else {
      dx = xSpeed * (delta.x / static_cast<float>(Screen::width())) * 60;
      dy = ySpeed * (delta.y / static_cast<float>(Screen::height())) * 60;
    }
    if (inverseScreenTopHalf && _mouseDownPosition.y > static_cast<float>(Screen::height()) * 0.5f) {
      dx = -dx;
      dy = -dy;
    }
    // A touch far off the screen (or a broken script) gives no turn at all
    // rather than an angle the rotation cannot hold.
    if (std::isfinite(dx) && std::isfinite(dy)) {
      float y = _inputY - dy;
      y = WrapHalfTurns(y);
      _inputY = y;
      _inputX += dx * ((y > 90 || y < -90) ? -1.0f : 1.0f);
    }
  } else if (autoMovement) {
    _inputX += autoSpeedX * Time::deltaTime() * 400;
    _inputY -= autoSpeedY * Time::deltaTime() * 400;
    // autoSpeedDistance is tuned as a change per frame at 60 frames per
    // second; taken per second, the drift is the same at any frame rate.
    distanceHorizontal += autoSpeedDistance * Time::deltaTime() * 60;
  }
  if (clampAngle) _inputY = ClampAngle(_inputY, yMinLimit, yMaxLimit);
  UpdateCameraPoseLerp();
}

void CameraMouseOrbit::SetRotation(float inputX, float inputY) {
  if (std::isfinite(inputX)) _inputX = inputX;
  if (std::isfinite(inputY)) _inputY = inputY;
  UpdateCameraPoseLerp();
}

void CameraMouseOrbit::SetRandomRotation() {
  Vector3 current = transform()->forward();
  Quaternion q = Rotation::Identity();
  for (int i = 0; i < 100; ++i) {
    q = Random::SharedRotation();
    if (std::fabs(glm::dot(Rotation::Forward(q), current)) < 0.1f) break;
  }
  Vector3 e = Rotation::EulerAngles(q);
  _inputX = e.y;
  _inputY = e.x;
  UpdateCameraPose(q);
}

void CameraMouseOrbit::UpdateCameraPoseLerp() {
  Quaternion target = Rotation::Euler(_inputY, _inputX, 0);
  // The share of the way covered in one frame, such that the easing follows
  // the same curve at any frame rate (about deltaTime * damping when small).
  float share = 1.0f - std::exp(-Time::deltaTime() * damping);
  Quaternion q = Rotation::Slerp(transform()->rotation(), target, share);
  if (allowZoom)
    distanceHorizontal =
        Mathf::Clamp(distanceHorizontal + Input::GetAxis("Mouse ScrollWheel") * -5.0f, distanceMin, distanceMax);
  UpdateCameraPose(q);
}

void CameraMouseOrbit::UpdateCameraPose(const Quaternion& q) {
  float p = Rotation::EulerAngles(q).x;
  if (p > 90) p -= 360;
  float t = std::fabs(p / 90.0f);
  float distance = Mathf::SmoothStep(distanceHorizontal, distanceVertical, t);
  transform()->SetRotation(q);
  transform()->SetPosition(targetPosition - Rotation::Forward(q) * distance);
  Camera* cam = _camera.Get();
  if (cam && cam->orthographic && !lockOrthoSize)
    cam->orthographicSize = Mathf::Lerp(cameraSizeHorizontal, cameraSizeVertical, t);
}

float CameraMouseOrbit::ClampAngle(float angle, float min, float max) {
  // Not a loop: past about 1e10 a float no longer changes by adding 360.
  angle = WrapHalfTurns(angle);
  if (!std::isfinite(angle)) angle = 0;
  return Mathf::Clamp(angle, min, max);
}
