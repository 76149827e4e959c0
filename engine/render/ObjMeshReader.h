#pragma once
// ObjMeshReader: Wavefront .obj files into a Mesh (through tinyobjloader).
//
// Reads positions, normals, uvs and per-vertex colours (the "v x y z r g b"
// extension) of every shape in the file into one mesh. Faces are
// triangulated. Corners that share position, normal and uv indices share a
// vertex; others get their own. Without normals in the file the mesh gets
// RecalculateNormals. .obj files are right-handed (+Z towards the viewer), so
// x is negated and the winding reversed to land in this engine's left-handed
// world (mature engines do the same with x): a model looks the same way
// round as in the tool that wrote it.
// Materials (.mtl) are ignored: scenes assign materials themselves.
#include <memory>
#include <string>

#include "engine/render/Mesh.h"

namespace engine {

class ObjMeshReader {
 public:
  // nullptr, with `error` set, when the file is missing or unreadable. The
  // mesh is named after the file's stem ("meshes/Arch.obj" gives "Arch").
  static std::shared_ptr<Mesh> ReadFile(const std::string& path, std::string& error);
  // The same from text held in memory (no .mtl lookups).
  static std::shared_ptr<Mesh> ReadText(const std::string& text, const std::string& name, std::string& error);
};

}  // namespace engine
