/*
 * Writes one pair of angles to the orbit camera twice, as its rotation and as its pose.
 */
#include "game/devtools/OrbitSnap.h"

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/camera/CameraMouseOrbit.h"

void OrbitSnap::Apply(CameraMouseOrbit& orbit, float yaw, float pitch) {
  orbit.SetRotation(yaw, pitch);
  // Euler takes pitch first, the reverse of SetRotation's order.
  orbit.UpdateCameraPose(engine::Rotation::Euler(pitch, yaw, 0));
}

CameraMouseOrbit* OrbitSnap::MainOrbit() {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->gameObject()->GetComponent<CameraMouseOrbit>() : nullptr;
}
