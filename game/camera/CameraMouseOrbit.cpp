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

void CameraMouseOrbit::Awake() {
  _camera = Camera::main();
  if (randomStartRotation) SetRandomRotation();
  Vector3 e = transform()->eulerAngles();
  _inputX = e.y;
  _inputY = e.x;
  UpdateCameraPoseLerp();
  if (auto* body = gameObject()->GetComponent<Rigidbody>()) body->SetFreezeRotation(true);
}

void CameraMouseOrbit::Update() {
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
    float y = _inputY - dy;
    if (y > 180) y -= 360;
    if (y < -180) y += 360;
    _inputY = y;
    _inputX += dx * ((y > 90 || y < -90) ? -1.0f : 1.0f);
  } else if (autoMovement) {
    _inputX += autoSpeedX * Time::deltaTime() * 400;
    _inputY -= autoSpeedY * Time::deltaTime() * 400;
    distanceHorizontal += autoSpeedDistance;
  }
  if (clampAngle) _inputY = ClampAngle(_inputY, yMinLimit, yMaxLimit);
  UpdateCameraPoseLerp();
}

void CameraMouseOrbit::SetRotation(float inputX, float inputY) {
  _inputX = inputX;
  _inputY = inputY;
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
  Quaternion q = Rotation::Slerp(transform()->rotation(), target, Time::deltaTime() * damping);
  if (allowZoom)
    distanceHorizontal = Mathf::Clamp(distanceHorizontal + Input::GetAxis("Mouse ScrollWheel") * -5.0f, distanceMin, distanceMax);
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
  while (angle < -180) angle += 360;
  while (angle > 180) angle -= 360;
  return Mathf::Clamp(angle, min, max);
}
