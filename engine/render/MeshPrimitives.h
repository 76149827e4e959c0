#pragma once
// MeshPrimitives: the built-in meshes, made in code.
//
// | asset             | name     | shape                                                   |
// |-------------------|----------|---------------------------------------------------------|
// | builtin:Cube      | Cube     | 1 x 1 x 1 around the origin, 24 vertices, flat normals  |
// | builtin:Plane     | Plane    | 10 x 10 in XZ, 10 x 10 quads (121 vertices), facing +Y  |
// | builtin:Quad      | Quad     | 1 x 1 in XY, 4 vertices, facing -Z                      |
// | builtin:Sphere    | Sphere   | radius 0.5, 24 segments around, 16 rings                |
// | builtin:Cylinder  | Cylinder | height 2 along Y, radius 0.5, 24 segments, flat caps    |
// | builtin:Capsule   | Capsule  | height 2 along Y (tip to tip), radius 0.5               |
//
// Every primitive has normals and uvs, no vertex colours. "Facing" is the
// side the front faces show (see Mesh.h for the winding). Each call makes a
// new mesh; AssetDatabase caches the "builtin:" ones, so every loader of
// "builtin:Cube" shares one.
#include <memory>
#include <string>

#include "engine/render/Mesh.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class MeshPrimitives {
 public:
  static std::shared_ptr<Mesh> Create(PrimitiveType type);
  // By the name after "builtin:" ("Cube"); nullptr for an unknown name.
  static std::shared_ptr<Mesh> CreateByName(const std::string& name);

  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Plane();
  static std::shared_ptr<Mesh> Quad();
  static std::shared_ptr<Mesh> Sphere();
  static std::shared_ptr<Mesh> Cylinder();
  static std::shared_ptr<Mesh> Capsule();
};

}  // namespace engine
