#pragma once
// ColliderShape: the geometry of a collider, in the collider's own space.
//
// Queries see every shape as triangles with their fronts counter-clockwise
// when seen from outside (OpenGL's convention); rays hit fronts only, so a ray
// that starts inside a closed shape does not hit that shape.
//  - Mesh: the caller's positions and triangle indices, copied once. With a
//    non-empty mesh key, colliders that give the same key share one copy and
//    one acceleration structure (the data of later colliders is not read).
//  - Box: axis-aligned box of `size` around `center`, 12 triangles, exact.
//  - Sphere: `radius` around `center`, an icosphere of 5120 triangles inscribed
//    in the true sphere, so a hit lies at most 0.0012 × radius behind it
//    (0.6 mm for radius 0.5) and never in front of it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

enum class ColliderShapeType { Mesh, Box, Sphere };

struct ColliderShape {
  ColliderShapeType type = ColliderShapeType::Box;
  glm::vec3 center{0.0f};            // Box, Sphere
  glm::vec3 size{1.0f};              // Box: full edge lengths
  float radius = 0.5f;               // Sphere
  std::vector<glm::vec3> positions;  // Mesh
  std::vector<uint32_t> indices;     // Mesh: three per triangle
  std::string meshKey;               // Mesh: optional sharing key

  static ColliderShape Box(glm::vec3 center, glm::vec3 size);
  static ColliderShape Sphere(glm::vec3 center, float radius);
  static ColliderShape Mesh(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                            std::string meshKey = {});
};

}  // namespace engine
