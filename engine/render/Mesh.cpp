/*
 * Keeps a mesh's arrays, bounds and change counter in step, and loads meshes for the asset
 * database. A setter that accepts its data replaces one array and moves version_ on; SetTriangles
 * checks indices against the current vertices, so those must be set first. LoadMesh serves both
 * built-in names and .obj paths, and a static initialiser registers it for both.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Log.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/ObjMeshReader.h"
#include "engine/scene/AssetDatabase.h"

namespace engine {

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test comes first because the subtraction is unsigned: "a" against ".obj" would wrap 1
  // - 4 to a huge position and make compare throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::shared_ptr<Asset> LoadMesh(const std::string& relPath, const std::string& fullPath) {
  const std::string builtin = "builtin:";
  if (relPath.rfind(builtin, 0) == 0) {
    auto mesh = MeshPrimitives::CreateByName(relPath.substr(builtin.size()));
    if (!mesh) Log::Error("Mesh: " + relPath + ": no built-in mesh of that name");
    return mesh;
  }
  // Lower-casing a copy accepts "Arch.OBJ" while messages keep the path as written; the unsigned
  // char cast is needed because tolower is undefined for most negative values.
  std::string lower = relPath;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!EndsWith(lower, ".obj")) {
    Log::Error("Mesh: " + relPath + ": unknown mesh file type (expected .obj)");
    return nullptr;
  }
  std::string error, warning;
  auto mesh = ObjMeshReader::ReadFile(fullPath, error, &warning);
  if (!mesh) Log::Error("Mesh: " + relPath + ": " + error);
  else if (!warning.empty()) Log::Warning("Mesh: " + relPath + ": " + warning);
  return mesh;
}

[[maybe_unused]] const bool kLoaderRegistered = [] {
  AssetDatabase::RegisterLoader<Mesh>(LoadMesh);
  AssetDatabase::RegisterBuiltins<Mesh>(LoadMesh);
  return true;
}();

}  // namespace

Mesh::Mesh(const Mesh& other)
    : Asset(other),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors32_(other.colors32_),
      triangles_(other.triangles_),
      bounds_(other.bounds_) {
  // Cleared so that the copy does not pass for the asset loaded from that path.
  path_.clear();
}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  vertices_ = other.vertices_;
  normals_ = other.normals_;
  uv_ = other.uv_;
  colors32_ = other.colors32_;
  triangles_ = other.triangles_;
  bounds_ = other.bounds_;
  gpu_.Reset();
  // Counts on from this mesh's own version instead of taking other's, so a reader that remembers
  // the old number sees a change.
  ++version_;
  return *this;
}

// Out of line so that this file (and with it the loader registration above)
// is linked into every program that uses meshes.
Mesh::~Mesh() = default;

void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  ++version_;
}

void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  ++version_;
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  ++version_;
}

void Mesh::SetColors32(std::vector<Color32> c) {
  colors32_ = std::move(c);
  ++version_;
}

bool Mesh::SetTriangles(std::vector<int> t) {
  if (t.size() % 3 != 0) {
    Log::Warning("Mesh " + name_ + ": SetTriangles: " + std::to_string(t.size()) +
                 " indices is not a multiple of 3; triangles left unchanged");
    return false;
  }
  // The whole list is checked before anything is stored, so a refusal leaves no half-written
  // state. With 4 vertices, 0..3 pass and 4 is refused; an empty list passes and removes the
  // triangles.
  for (int i : t) {
    if (i < 0 || i >= vertexCount()) {
      Log::Warning("Mesh " + name_ + ": SetTriangles: index " + std::to_string(i) + " outside 0.." +
                   std::to_string(vertexCount() - 1) + "; set the vertices first; triangles left unchanged");
      return false;
    }
  }
  triangles_ = std::move(t);
  ++version_;
  return true;
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors32_.clear();
  triangles_.clear();
  bounds_ = Bounds();
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of a box that does not
  // contain it.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const Vector3& v : vertices_) {
    mn = glm::min(mn, v);
    mx = glm::max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3(0));
  const int count = vertexCount();
  for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    // Triangles can outlive their vertices when SetVertices shortens the array, so stale indices
    // are skipped here instead of read.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    // The cross product's length is twice the area: larger faces weigh more.
    Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (Vector3& v : n) v = Vec::Normalized(v);
  normals_ = std::move(n);
  ++version_;
}

bool Mesh::IsValid() const {
  const size_t n = vertices_.size();
  if (!normals_.empty() && normals_.size() != n) return false;
  if (!uv_.empty() && uv_.size() != n) return false;
  if (!colors32_.empty() && colors32_.size() != n) return false;
  if (triangles_.size() % 3 != 0) return false;
  for (int i : triangles_)
    if (i < 0 || static_cast<size_t>(i) >= n) return false;
  return true;
}

}  // namespace engine
