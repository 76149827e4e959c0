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
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Mesh.h"

namespace engine {

class ObjMeshReader {
 public:
  // Limits bad data cannot pass (the shipped meshes are a few thousand
  // vertices in files of tens of kilobytes).
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
  static constexpr size_t kMaxVertices = 1'000'000;
  static constexpr size_t kMaxCorners = 3'000'000;
  // Corners of one face (the shipped meshes have 3 or 4): polygons are cut
  // into triangles in time that grows with the square of their corners.
  static constexpr size_t kMaxFaceCorners = 256;

  // nullptr, with `error` set, when the file is missing, unreadable, has no
  // face (empty, cut short, binary), goes past a limit, or has a line the
  // reader would otherwise take without a word: a coordinate that is no
  // number, a corner index no integer holds, a corner naming a uv or normal
  // when the file has none ("line 7: ..."). The
  // mesh is named after the file's stem ("meshes/Arch.obj" gives "Arch").
  // Faces the reader had to leave out of a mesh it did make (fewer than
  // three corners, a polygon naming a missing vertex) are counted in
  // `warning` ("2 faces with fewer than three corners left out"), empty when
  // there were none.
  static std::shared_ptr<Mesh> ReadFile(const std::string& path, std::string& error, std::string* warning = nullptr);
  // The same from text held in memory (no .mtl lookups).
  static std::shared_ptr<Mesh> ReadText(const std::string& text, const std::string& name, std::string& error,
                                        std::string* warning = nullptr);
};

}  // namespace engine
