/*
 * Implements the angle, quaternion and matrix helpers on top of GLM. Angles enter and leave in
 * degrees and are turned into radians only around the trigonometric calls. Euler and EulerAngles
 * are a pair built on the same y-x-z product, so a change of order in one must be made in the
 * other. Results that rounding could spoil are clamped or normalised again before use.
 */
#include "engine/core/Math.h"

namespace engine {

float Mathf::Repeat360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  // fmod keeps the sign of its input: -90 stays -90 here and becomes 270.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of tiny negatives can round up to 360
  return r;
}

float Mathf::DeltaAngle(float current, float target) {
  float d = Repeat360(target - current);
  // From 350 to 10 the wrapped difference is 20 and stays; from 10 to 350 it is 340 and becomes
  // -20. Exactly 180 stays positive.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

Quaternion Rotation::AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = Vec::Normalized(axis);
  // A quaternion holds the sine and cosine of half the rotation angle.
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return Quaternion(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quaternion Rotation::Euler(float x, float y, float z) {
  Quaternion qx = AngleAxis(x, Vector3(1, 0, 0));
  Quaternion qy = AngleAxis(y, Vector3(0, 1, 0));
  Quaternion qz = AngleAxis(z, Vector3(0, 0, 1));
  // The rightmost factor acts on a vector first, hence z, x, y.
  return Normalize(qy * qx * qz);
}

Vector3 Rotation::EulerAngles(const Quaternion& q0) {
  // R = Ry * Rx * Rz; with m = R as rows: m12 = -sin(x), m02 = sin(y)cos(x),
  // m22 = cos(y)cos(x), m10 = cos(x)sin(z), m11 = cos(x)cos(z).
  Quaternion q = Normalize(q0);
  float w = q.w, x = q.x, y = q.y, z = q.z;
  float m12 = 2.0f * (y * z - w * x);
  // Rounding can push the sine just past 1, where asin would return NaN.
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // Near a pitch of 90 degrees cos(x) nears zero, and with it both arguments of each atan2 below,
  // so yaw and roll can't be told apart.
  if (std::fabs(sx) < 0.9999995f) {
    ex = std::asin(sx);
    float m02 = 2.0f * (x * z + w * y);
    float m22 = 1.0f - 2.0f * (x * x + y * y);
    float m10 = 2.0f * (x * y + w * z);
    float m11 = 1.0f - 2.0f * (x * x + z * z);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: looking straight up or down; put all yaw into y.
    ex = sx > 0 ? kPi * 0.5f : -kPi * 0.5f;
    float m00 = 1.0f - 2.0f * (y * y + z * z);
    float m20 = 2.0f * (x * z - w * y);
    ey = std::atan2(-m20, m00);
    ez = 0.0f;
  }
  // asin and atan2 give signed angles, so a pitch of -30 is returned as 330.
  return Vector3(Mathf::Repeat360(ex * kRad2Deg), Mathf::Repeat360(ey * kRad2Deg), Mathf::Repeat360(ez * kRad2Deg));
}

Quaternion Rotation::Normalize(const Quaternion& q) {
  float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  // Too short to divide by; a zero quaternion becomes the identity.
  if (l < 1e-12f) return Identity();
  return Quaternion(q.w / l, q.x / l, q.y / l, q.z / l);
}

Quaternion Rotation::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Vec::Normalized(forward);
  // Normalized returns length 1 or 0, so 0.5 tells a usable direction from a zero one.
  if (glm::length(f) < 0.5f) return Identity();
  Vector3 r = glm::cross(up, f);  // left-handed: right = up x forward
  if (glm::length(r) < 1e-6f) {
    // forward parallel to up: pick any perpendicular right.
    r = glm::cross(std::fabs(f.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), f);
  }
  r = Vec::Normalized(r);
  // f and r are perpendicular unit vectors, so u needs no normalising; it replaces the given up,
  // which may lean towards f.
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return Normalize(glm::quat_cast(m));
}

Quaternion Rotation::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
  Quaternion b = b0;
  float cosTheta = glm::dot(a, b);
  // q and -q are the same rotation; flipping one end takes the shorter arc.
  if (cosTheta < 0) {
    b = -b;
    cosTheta = -cosTheta;
  }
  // For nearly equal rotations the sine below nears zero, so blend linearly instead of dividing by
  // it.
  if (cosTheta > 0.9995f) {
    Quaternion r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return Normalize(r);
  }
  float theta = std::acos(cosTheta);
  float s = std::sin(theta);
  // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1; t outside that range extrapolates.
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Normalize(Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

Quaternion Rotation::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

float Rotation::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value makes q and -q count as zero degrees apart.
  float d = std::fabs(glm::dot(Normalize(a), Normalize(b)));
  d = std::min(d, 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Matrix4x4 Vec::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
  glm::mat4 m = glm::mat4_cast(r);
  // Scaling the rotation's columns equals multiplying by a scale matrix on the right, so scale
  // acts first.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = glm::vec4(t, 1.0f);
  return m;
}

Vector3 Vec::MultiplyPoint(const Matrix4x4& m, const Vector3& p) {
  glm::vec4 r = m * glm::vec4(p, 1.0f);
  // With w at zero there is nothing to divide by, and x, y, z are returned as they are.
  return r.w != 0 ? Vector3(r) / r.w : Vector3(r);
}

// Ignores the resulting w, so it suits matrices without perspective, such as those from TRS.
Vector3 Vec::MultiplyPoint3x4(const Matrix4x4& m, const Vector3& p) { return Vector3(m * glm::vec4(p, 1.0f)); }

// A w of 0 cancels the translation column; rotation and scale still apply.
Vector3 Vec::MultiplyVector(const Matrix4x4& m, const Vector3& v) { return Vector3(m * glm::vec4(v, 0.0f)); }

}  // namespace engine
