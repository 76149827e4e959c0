/*
 * Builds the unit box and the unit sphere as shared, read-only triangle lists. Each is made by a
 * static initialiser on first use, which C++ runs once even if threads race, and later calls
 * return the same mesh. The sphere starts as an icosahedron whose triangles are split again and
 * again, with new vertices pushed out to radius 1.
 */
#include "engine/physics/internal/TriangleMesh.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <utility>

#include <glm/geometric.hpp>

namespace engine::physics_internal {

std::shared_ptr<const TriangleMesh> TriangleMesh::UnitBox() {
  static const std::shared_ptr<const TriangleMesh> box = [] {
    auto mesh = std::make_shared<TriangleMesh>();
    // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
    // is (0.5, -0.5, 0.5); the index table relies on this numbering.
    for (int i = 0; i < 8; ++i)
      mesh->positions.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Two triangles per face, counter-clockwise seen from outside.
    mesh->indices = {
        0, 4, 6, 0, 6, 2,  // -x
        1, 3, 7, 1, 7, 5,  // +x
        0, 1, 5, 0, 5, 4,  // -y
        2, 6, 7, 2, 7, 3,  // +y
        0, 2, 3, 0, 3, 1,  // -z
        4, 5, 7, 4, 7, 6,  // +z
    };
    return mesh;
  }();
  return box;
}

std::shared_ptr<const TriangleMesh> TriangleMesh::UnitSphere() {
  static const std::shared_ptr<const TriangleMesh> sphere = [] {
    auto mesh = std::make_shared<TriangleMesh>();
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const glm::vec3 corners[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const glm::vec3& c : corners) mesh->positions.push_back(glm::normalize(c));
    mesh->indices = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                     4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                     6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    // Four levels turn the 20 triangles into 20 * 256 = 5120.
    for (int level = 0; level < kSphereSubdivisions; ++level) {
      std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
      // Neighbouring triangles walk their common edge in opposite directions, so the key is
      // ordered: (7, 3) finds the vertex made for (3, 7), and no duplicates arise.
      auto midpoint = [&](uint32_t a, uint32_t b) {
        auto key = std::minmax(a, b);
        auto [it, inserted] = midpoints.try_emplace(key, static_cast<uint32_t>(mesh->positions.size()));
        if (inserted) mesh->positions.push_back(glm::normalize(mesh->positions[a] + mesh->positions[b]));
        return it->second;
      };
      std::vector<uint32_t> finer;
      finer.reserve(mesh->indices.size() * 4);
      for (size_t i = 0; i < mesh->indices.size(); i += 3) {
        uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
        uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        // Three corner triangles and the middle one, each in the winding of the parent, so fronts
        // stay outwards.
        finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
      }
      mesh->indices = std::move(finer);
    }
    return mesh;
  }();
  return sphere;
}

}  // namespace engine::physics_internal
