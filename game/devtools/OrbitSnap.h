#pragma once
// OrbitSnap: puts the orbit camera exactly at an orientation, the way a player
// who turned there and let go would leave it, with no easing left to run.
// Used by the solver and by autoplay. Main thread only.
class CameraMouseOrbit;

class OrbitSnap {
 public:
  // yaw = InputX, pitch = InputY, degrees. Sets the orbit's targets and its
  // pose at once, so that the camera's next frames leave it where it is.
  static void Apply(CameraMouseOrbit& orbit, float yaw, float pitch);
  // The orbit camera on the main camera, or nullptr.
  static CameraMouseOrbit* MainOrbit();
};
