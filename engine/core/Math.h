#pragma once
// Maths with this engine's conventions.
//
// Left-handed world: +X right, +Y up, +Z forward. Rotations are unit
// quaternions; Euler angles are in degrees (x = pitch, y = yaw, z = roll) and
// are applied z first, then x, then y (R = Ry * Rx * Rz). A positive pitch
// tilts the forward axis down, a positive yaw turns it towards +X. Euler
// angles read back lie in [0, 360). forward = rotation * (0, 0, 1).
// GLM does the arithmetic underneath; its types are used directly.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Scalar helpers.
struct Mathf {
  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  // Interpolation with t clamped to [0, 1].
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  static float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
  // Hermite smooth-step from `from` to `to`: weight 3t^2 - 2t^3, t clamped.
  static float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
  }
  // Shortest signed difference of two angles in degrees, in (-180, 180].
  static float DeltaAngle(float current, float target);
  // Wraps degrees into [0, 360).
  static float Repeat360(float degrees);
  static bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
  }
};

// Rotation helpers on glm::quat with the conventions above.
struct Rotation {
  static Quaternion Identity() { return Quaternion(1, 0, 0, 0); }
  // Degrees, applied z, then x, then y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
  // Euler angles in degrees, each in [0, 360).
  static Vector3 EulerAngles(const Quaternion& q);
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  // Rotation whose forward is `forward` and whose up is as close to `up` as
  // possible. A zero forward gives the identity.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
  // Spherical interpolation along the shortest arc, t clamped to [0, 1].
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Angle in degrees between two rotations.
  static float Angle(const Quaternion& a, const Quaternion& b);
  static Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
  static Vector3 Forward(const Quaternion& q) { return q * Vector3(0, 0, 1); }
  static Vector3 Up(const Quaternion& q) { return q * Vector3(0, 1, 0); }
  static Vector3 Right(const Quaternion& q) { return q * Vector3(1, 0, 0); }
  static Quaternion Normalize(const Quaternion& q);
};

// Vector helpers.
struct Vec {
  static float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static Vector3 Normalized(const Vector3& v) {
    float l = glm::length(v);
    return l > 1e-12f ? v / l : Vector3(0);
  }
  // Translation, rotation and scale (applied scale, then rotation, then translation).
  static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
  static Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& p);  // with perspective divide
  static Vector3 MultiplyPoint3x4(const Matrix4x4& m, const Vector3& p);
  static Vector3 MultiplyVector(const Matrix4x4& m, const Vector3& v);
};

}  // namespace engine
