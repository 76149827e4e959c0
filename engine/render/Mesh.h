#pragma once
// Mesh: triangle geometry in memory, shared as an asset.
//
// Vertex arrays are parallel: vertices, and when present normals, uv and
// colors32, each with one entry per vertex (an empty array means "none").
// triangles lists vertex indices, three per triangle, wound clockwise as
// seen from the side the face shows (left-handed world, see Math.h), so
// RecalculateNormals takes cross(b - a, c - a) as the face direction.
// Units: object space, world units.
//
// Every change through the setters (or MarkChanged after editing in place)
// moves version() on, which is how a GPU copy knows to upload again.
//
// Assets: "builtin:Cube", "builtin:Plane", "builtin:Quad", "builtin:Sphere",
// "builtin:Cylinder", "builtin:Capsule" (see MeshPrimitives.h) and .obj
// files (see ObjMeshReader.h), loaded through AssetDatabase::Load<Mesh>.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/GpuResource.h"
#include "engine/scene/Asset.h"

namespace engine {

class Mesh : public Asset {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) { name_ = std::move(name); }
  // A copy holds the same arrays, the same name, no path and no GPU copy.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh() override;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Color32>& colors32() const { return colors32_; }
  const std::vector<int>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }

  // Setting the vertices does not touch the other arrays; a parallel array
  // of another length is ignored by readers that need one entry per vertex
  // (IsValid says so).
  void SetVertices(std::vector<Vector3> v);
  void SetNormals(std::vector<Vector3> n);
  void SetUVs(std::vector<Vector2> uv);
  void SetColors32(std::vector<Color32> c);
  // Indices outside [0, vertexCount) or a count not a multiple of 3 are
  // refused with a warning naming the mesh; the old triangles then stay.
  bool SetTriangles(std::vector<int> t);
  // Empties every array.
  void Clear();

  // Bounds in object space, as of the last RecalculateBounds (the setters of
  // vertices recalculate them too).
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Smooth normals: each vertex gets the normalised sum of the area-weighted
  // directions of the triangles using it (vertices that share a position but
  // not an index keep separate normals, so split edges stay sharp).
  void RecalculateNormals();

  // True when every non-empty parallel array matches the vertex count and
  // every index is in range.
  bool IsValid() const;

  // Change counter: starts at 1 and grows with every change.
  uint64_t version() const { return version_; }
  // Call after editing the arrays in place (MeshInternal, for loaders).
  void MarkChanged() { ++version_; }

 private:
  friend struct MeshInternal;  // engine/render/internal/MeshInternal.h
  // The renderer's upload of this mesh.
  GpuSlot gpu_;
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color32> colors32_;
  std::vector<int> triangles_;
  Bounds bounds_;
  uint64_t version_ = 1;
};

}  // namespace engine
