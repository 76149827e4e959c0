#pragma once
// MeshInternal: the engine's side of a Mesh: its arrays in place, for
// builders and loaders (call Mesh::MarkChanged afterwards), and the
// renderer's upload of it. Not for game code.
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

struct MeshInternal {
  static std::vector<Vector3>& Vertices(Mesh& m) { return m.vertices_; }
  static std::vector<Vector3>& Normals(Mesh& m) { return m.normals_; }
  static std::vector<Vector2>& Uv(Mesh& m) { return m.uv_; }
  static std::vector<Color32>& Colors32(Mesh& m) { return m.colors32_; }
  static std::vector<int>& Triangles(Mesh& m) { return m.triangles_; }
  static GpuSlot& Gpu(Mesh& m) { return m.gpu_; }
};

}  // namespace engine
