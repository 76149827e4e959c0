/*
 * Generates the built-in meshes by collecting vertices and triangles in a Builder, which then
 * hands them to a new Mesh. Cube, plane and quad place their corners directly, while sphere,
 * cylinder and capsule describe a profile as rows of radius, height and normal that RevolveRows
 * turns around the Y axis. Callers pass corners in either winding, because the Builder compares
 * each triangle with a wanted direction and flips it if needed.
 */
#include "engine/render/MeshPrimitives.h"

#include <cmath>

namespace engine {

namespace {

// Collects vertices and triangles; orders each triangle's corners so that its
// front faces the wanted direction (see Mesh.h for the winding rule).
struct Builder {
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<int> t;

  // Returns the index of the new vertex, and pushes to all three arrays together so they stay
  // parallel.
  int Add(const Vector3& p, const Vector3& normal, const Vector2& texcoord) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(texcoord);
    return static_cast<int>(v.size()) - 1;
  }
  void Triangle(int a, int b, int c, const Vector3& facing) {
    // The squared length of the cross product is four times the squared area, so the test below
    // drops triangles with practically no area. If the face points against the wanted direction,
    // swapping two corners reverses it.
    Vector3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
    if (glm::dot(face, face) < 1e-14f) return;  // collapsed corner at a pole
    if (glm::dot(face, facing) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // Corners in order around the quad.
  void Quad(int a, int b, int c, int d, const Vector3& facing) {
    // Both halves share the diagonal from a to c, so corners given out of order would make the
    // halves overlap.
    Triangle(a, b, c, facing);
    Triangle(a, c, d, facing);
  }
  std::shared_ptr<Mesh> Finish(const std::string& name) {
    auto mesh = std::make_shared<Mesh>(name);
    // Vertices go in before triangles because SetTriangles checks indices against them. The arrays
    // are moved out, so a Builder serves for one mesh.
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(t));
    return mesh;
  }
};

constexpr int kSegments = 24;  // around the Y axis
constexpr int kRings = 16;     // pole to pole

// Rows of a surface of revolution around Y: each row is a ring of
// kSegments + 1 vertices (the seam is doubled for its uvs).
void RevolveRows(Builder& b, const std::vector<float>& radius, const std::vector<float>& height,
                 const std::vector<float>& normalY, const std::vector<float>& vCoord) {
  const int rows = static_cast<int>(radius.size());
  // Indices are relative to what the Builder already holds, so a surface can be added after other
  // parts.
  const int first = static_cast<int>(b.v.size());
  for (int r = 0; r < rows; ++r) {
    // Horizontal part of a unit normal whose Y part is known: 0.6 gives 0.8. The max guards the
    // root against a slightly negative value from rounding.
    float horizontal = std::sqrt(std::max(0.0f, 1.0f - normalY[r] * normalY[r]));
    for (int s = 0; s <= kSegments; ++s) {
      // Angle 0 points along +Z and a quarter turn along +X. The last step repeats the first
      // position with u = 1 instead of 0.
      float a = 2.0f * kPi * s / kSegments;
      Vector3 dir(std::sin(a), 0, std::cos(a));
      b.Add(Vector3(dir.x * radius[r], height[r], dir.z * radius[r]),
            Vec::Normalized(Vector3(dir.x * horizontal, normalY[r], dir.z * horizontal)),
            Vector2(static_cast<float>(s) / kSegments, vCoord[r]));
    }
  }
  const int stride = kSegments + 1;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      // a and c are neighbours in one row, d and e the same two in the next. With 25 vertices per
      // row and first = 0, r = 1 and s = 2 give 27, 28, 52 and 53.
      int a = first + r * stride + s, c = a + 1, d = a + stride, e = d + 1;
      // The sum of the four corner normals points outward, which is all Triangle needs to choose
      // the winding. At a pole one row shrinks to a point, and the half of the quad without area
      // is dropped.
      Vector3 facing = b.n[a] + b.n[c] + b.n[d] + b.n[e];
      b.Quad(a, c, e, d, facing);
    }
  }
}

void Disc(Builder& b, float y, float radius, const Vector3& normal) {
  // A cap has its own rim vertices even where a side wall has the same positions, since the two
  // need different normals for a hard edge.
  int centre = b.Add(Vector3(0, y, 0), normal, Vector2(0.5f, 0.5f));
  int first = static_cast<int>(b.v.size());
  for (int s = 0; s <= kSegments; ++s) {
    float a = 2.0f * kPi * s / kSegments;
    b.Add(Vector3(std::sin(a) * radius, y, std::cos(a) * radius), normal,
          Vector2(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)));
  }
  for (int s = 0; s < kSegments; ++s) b.Triangle(centre, first + s, first + s + 1, normal);
}

}  // namespace

std::shared_ptr<Mesh> MeshPrimitives::Create(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return Sphere();
    case PrimitiveType::Capsule: return Capsule();
    case PrimitiveType::Cylinder: return Cylinder();
    case PrimitiveType::Cube: return Cube();
    case PrimitiveType::Plane: return Plane();
    case PrimitiveType::Quad: return Quad();
  }
  // Reached only by a value outside the enumeration, such as a cast integer.
  return nullptr;
}

std::shared_ptr<Mesh> MeshPrimitives::CreateByName(const std::string& name) {
  if (name == "Cube") return Cube();
  if (name == "Plane") return Plane();
  if (name == "Quad") return Quad();
  if (name == "Sphere") return Sphere();
  if (name == "Cylinder") return Cylinder();
  if (name == "Capsule") return Capsule();
  return nullptr;
}

std::shared_ptr<Mesh> MeshPrimitives::Cube() {
  Builder b;
  const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& n : axes) {
    // Two directions spanning the face.
    Vector3 u = std::fabs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    // u and w are unit vectors in the plane of the face. For n = (1, 0, 0), u is (0, 1, 0) and w
    // is (0, 0, 1), so the first corner is (0.5, -0.5, -0.5).
    Vector3 w = glm::cross(n, u);
    Vector3 c = n * 0.5f;
    int i0 = b.Add(c - u * 0.5f - w * 0.5f, n, {0, 0});
    int i1 = b.Add(c + u * 0.5f - w * 0.5f, n, {1, 0});
    int i2 = b.Add(c + u * 0.5f + w * 0.5f, n, {1, 1});
    int i3 = b.Add(c - u * 0.5f + w * 0.5f, n, {0, 1});
    b.Quad(i0, i1, i2, i3, n);
  }
  return b.Finish("Cube");
}

std::shared_ptr<Mesh> MeshPrimitives::Plane() {
  Builder b;
  constexpr int cells = 10;
  constexpr float size = 10.0f;
  const Vector3 up(0, 1, 0);
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Add(Vector3(-size / 2 + size * x / cells, 0, -size / 2 + size * z / cells), up,
            Vector2(static_cast<float>(x) / cells, static_cast<float>(z) / cells));
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      // Each row has 11 vertices, one more than its cells. For x = 2 and z = 1 the corners are 13,
      // 14, 25 and 24, in order around the cell.
      int a = z * (cells + 1) + x;
      b.Quad(a, a + 1, a + cells + 2, a + cells + 1, up);
    }
  return b.Finish("Plane");
}

std::shared_ptr<Mesh> MeshPrimitives::Quad() {
  Builder b;
  const Vector3 n(0, 0, -1);
  int a = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
  int c = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
  int d = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
  int e = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
  // The vertices were added row by row, so e and d trade places here to go around the edge.
  b.Quad(a, c, e, d, n);
  return b.Finish("Quad");
}

std::shared_ptr<Mesh> MeshPrimitives::Sphere() {
  Builder b;
  std::vector<float> radius, height, ny, vc;
  for (int r = 0; r <= kRings; ++r) {
    // 16 rings need 17 rows. Row 8 has phi at a quarter turn, giving radius 0.5 and height 0, the
    // equator.
    float phi = kPi * r / kRings;  // 0 at the top
    radius.push_back(0.5f * std::sin(phi));
    height.push_back(0.5f * std::cos(phi));
    ny.push_back(std::cos(phi));
    vc.push_back(1.0f - static_cast<float>(r) / kRings);
  }
  RevolveRows(b, radius, height, ny, vc);
  return b.Finish("Sphere");
}

std::shared_ptr<Mesh> MeshPrimitives::Cylinder() {
  Builder b;
  // Two rows make the wall; a normal Y of 0 makes its normals fully horizontal.
  RevolveRows(b, {0.5f, 0.5f}, {1.0f, -1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f});
  Disc(b, 1.0f, 0.5f, Vector3(0, 1, 0));
  Disc(b, -1.0f, 0.5f, Vector3(0, -1, 0));
  return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> MeshPrimitives::Capsule() {
  Builder b;
  // Two hemispheres of radius 0.5 whose centres stand 0.5 above and below
  // the origin; the doubled equator row makes the straight middle band.
  std::vector<float> radius, height, ny, vc;
  const int half = kRings / 2;
  for (int r = 0; r <= kRings + 1; ++r) {
    // Rows 8 and 9 both use ring 8 but with opposite offsets, at heights 0.5 and -0.5. Later rows
    // are shifted back by one, so 18 rows cover the 17 rings.
    int ring = r <= half ? r : r - 1;
    float offset = r <= half ? 0.5f : -0.5f;
    float phi = kPi * ring / kRings;
    radius.push_back(0.5f * std::sin(phi));
    float y = 0.5f * std::cos(phi) + offset;
    height.push_back(y);
    ny.push_back(std::cos(phi));
    // v follows height instead of ring number, so the texture is not squeezed on the middle band,
    // which runs from 0.75 to 0.25.
    vc.push_back((y + 1.0f) / 2.0f);
  }
  RevolveRows(b, radius, height, ny, vc);
  return b.Finish("Capsule");
}

}  // namespace engine
