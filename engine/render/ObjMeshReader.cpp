/*
 * Turns OBJ text into one Mesh in three steps: Scan refuses lines the parser would misread,
 * tinyobjloader parses and triangulates, and Build merges corners into vertices and fills the
 * arrays. ReadFile and ReadText run the same steps and differ in where the text and the name come
 * from. A failure at any step ends the call with nullptr and a reason in error; the warning is
 * written only once a mesh exists. Build relies on Config having triangulation on.
 */
#include "engine/render/ObjMeshReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include <tiny_obj_loader.h>

#include "engine/core/RegularFile.h"
#include "engine/render/internal/MeshInternal.h"

namespace engine {

namespace {

// NOLINTNEXTLINE(bugprone-incorrect-roundings): clamped to [0, 1], so never negative
uint8_t ToByte(float f) { return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); }

std::shared_ptr<Mesh> Build(const tinyobj::ObjReader& reader, const std::string& name, std::string& error) {
  const tinyobj::attrib_t& at = reader.GetAttrib();
  size_t corners = 0;
  for (const auto& shape : reader.GetShapes()) corners += shape.mesh.indices.size();
  // An empty, cut or binary file parses as no faces at all: say so rather
  // than hand out an empty mesh.
  if (corners == 0) {
    error = "no faces (" + std::to_string(at.vertices.size() / 3) +
            " vertices): the file is empty, cut short or not OBJ text";
    return nullptr;
  }
  if (at.vertices.size() / 3 > ObjMeshReader::kMaxVertices || corners > ObjMeshReader::kMaxCorners) {
    error = std::to_string(at.vertices.size() / 3) + " vertices and " + std::to_string(corners) +
            " face corners, more than the " + std::to_string(ObjMeshReader::kMaxVertices) + " and " +
            std::to_string(ObjMeshReader::kMaxCorners) + " a mesh may have";
    return nullptr;
  }
  // Both arrays hold three floats per vertex, so equal sizes mean that each vertex has its own
  // colour.
  const bool hasColours = !at.colors.empty() && at.colors.size() == at.vertices.size();
  // One corner with a normal or uv is enough to switch that array on; corners lacking it then get
  // a placeholder, so that the array stays parallel to the vertices.
  bool hasNormals = false, hasUvs = false;
  for (const auto& shape : reader.GetShapes())
    for (const auto& idx : shape.mesh.indices) {
      hasNormals |= idx.normal_index >= 0;
      hasUvs |= idx.texcoord_index >= 0;
    }

  auto mesh = std::make_shared<Mesh>(name);
  auto& v = MeshInternal::Vertices(*mesh);
  auto& n = MeshInternal::Normals(*mesh);
  auto& uv = MeshInternal::Uv(*mesh);
  auto& col = MeshInternal::Colors32(*mesh);
  auto& tri = MeshInternal::Triangles(*mesh);
  // Maps an index triple to the mesh vertex made for it, across all shapes. Two corners written
  // 1/1/1 share one vertex, while 1/1/2 makes a second one at the same position.
  std::map<std::tuple<int, int, int>, int> shared;

  for (const auto& shape : reader.GetShapes()) {
    const auto& m = shape.mesh;
    size_t offset = 0;
    for (size_t f = 0; f < m.num_face_vertices.size(); ++f) {
      const size_t corners = m.num_face_vertices[f];
      if (corners != 3) {  // triangulation is on; lines and points land here
        // The skipped face's corners still occupy m.indices, so offset has to pass them or later
        // faces would read the wrong ones.
        offset += corners;
        continue;
      }
      int face[3];
      for (size_t k = 0; k < 3; ++k) {
        const tinyobj::index_t& idx = m.indices[offset + k];
        // Tests the last float to be read: with 8 vertices (24 floats) index 7 reaches 23 and
        // passes, while index 8 would need 26.
        if (idx.vertex_index < 0 || 3 * static_cast<size_t>(idx.vertex_index) + 2 >= at.vertices.size()) {
          error = "face " + std::to_string(f + 1) + " of shape '" + shape.name + "' names a missing vertex";
          return nullptr;
        }
        auto key = std::make_tuple(idx.vertex_index, idx.normal_index, idx.texcoord_index);
        auto it = shared.find(key);
        if (it != shared.end()) {
          face[k] = it->second;
          continue;
        }
        const size_t vi = idx.vertex_index;
        v.emplace_back(-at.vertices[3 * vi], at.vertices[3 * vi + 1], at.vertices[3 * vi + 2]);
        if (hasNormals) {
          if (idx.normal_index >= 0 && 3 * static_cast<size_t>(idx.normal_index) + 2 < at.normals.size()) {
            const size_t ni = idx.normal_index;
            n.emplace_back(-at.normals[3 * ni], at.normals[3 * ni + 1], at.normals[3 * ni + 2]);
          } else {
            n.emplace_back(0, 0, 0);  // filled below
          }
        }
        if (hasUvs) {
          if (idx.texcoord_index >= 0 && 2 * static_cast<size_t>(idx.texcoord_index) + 1 < at.texcoords.size()) {
            const size_t ti = idx.texcoord_index;
            uv.emplace_back(at.texcoords[2 * ti], at.texcoords[2 * ti + 1]);
          } else {
            uv.emplace_back(0, 0);
          }
        }
        // Colours belong to positions, so they are looked up by vi. A channel of 0.5 becomes 128
        // (127.5 + 0.5, cut to a whole number), and alpha is set to opaque.
        if (hasColours)
          col.emplace_back(ToByte(at.colors[3 * vi]), ToByte(at.colors[3 * vi + 1]), ToByte(at.colors[3 * vi + 2]),
                           255);
        face[k] = static_cast<int>(v.size()) - 1;
        shared.emplace(key, face[k]);
      }
      // Mirroring x turns the winding around; put it back.
      tri.insert(tri.end(), {face[0], face[2], face[1]});
      offset += 3;
    }
  }
  // The arrays were filled through MeshInternal, past the setters, so the version and the bounds
  // have to be brought up to date by hand.
  mesh->MarkChanged();
  mesh->RecalculateBounds();
  if (!hasNormals) {
    mesh->RecalculateNormals();
  } else {
    // Corners the file left without a normal get the smooth one.
    bool missing = false;
    for (const Vector3& nv : n) missing |= nv == Vector3(0);
    if (missing) {
      // RecalculateNormals overwrites the array n refers to, so the file's normals are saved first
      // and then put back over the computed ones. A zero vector marks a gap, which means that a
      // zero normal written in the file is replaced as well.
      std::vector<Vector3> given = n;
      mesh->RecalculateNormals();
      auto& computed = MeshInternal::Normals(*mesh);
      for (size_t i = 0; i < given.size(); ++i)
        if (given[i] != Vector3(0)) computed[i] = given[i];
    }
  }
  return mesh;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Resumes after each match, so matches do not overlap; what must not be empty, or the search
  // would never move on.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The reader's warnings about faces it dropped, in our words; the rest of
// what it warns about concerns .mtl files, which meshes do not use.
std::string DroppedFaces(const std::string& warnings) {
  std::string out;
  auto add = [&](size_t n, const char* what) {
    if (n == 0) return;
    out += (out.empty() ? "" : "; ") + std::to_string(n) + (n == 1 ? " face " : " faces ") + what + " left out";
  };
  add(Count(warnings, "Degenerated face found"), "with fewer than three corners");
  add(Count(warnings, "Face with invalid vertex index found"), "naming a missing vertex");
  return out;
}

// "Failed parse `f' line(e.g. zero value for face index. line 6.)" and the
// like, said plainly.
std::string ReadError(const std::string& reason) {
  std::string text = reason;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.rfind("Failed parse `f' line", 0) == 0) {
    const size_t at = text.rfind("line ");
    const std::string line =
        at == std::string::npos ? "" : text.substr(at + 5, text.find_first_not_of("0123456789", at + 5) - at - 5);
    if (!line.empty()) return "line " + line + ": a face corner that is 0 or not a number (corners count from 1)";
  }
  return text;
}

// Checks what tinyobjloader would take without a word: it reads "x" as 0,
// wraps an index too large for an int, and ignores uv and normal indices
// that name nothing. Also bounds the corners of one face. An empty string
// when the text is fine, else the reason, naming the line.
std::string Scan(const std::string& text) {
  // Calls visit with each line and its number, from 1, until the text ends or visit returns false.
  // The views point into text, and a trailing carriage return is dropped so that files with
  // Windows line ends read the same.
  auto lines = [&](auto&& visit) {
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      ++number;
      std::string_view line(text.data() + at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!visit(number, line)) return false;
      at = end + 1;
    }
    return true;
  };
  auto tokens = [](std::string_view line) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      if (j > i) out.push_back(line.substr(i, j - i));
      i = j;
    }
    return out;
  };
  // Counted over the whole text before any face is checked, because a face may stand above the
  // "vt" or "vn" lines.
  size_t uvs = 0, normals = 0;
  lines([&](size_t, std::string_view line) {
    const auto t = tokens(line);
    if (!t.empty() && t[0] == "vt") ++uvs;
    if (!t.empty() && t[0] == "vn") ++normals;
    return true;
  });
  std::string why;
  auto at = [](size_t n) { return "line " + std::to_string(n) + ": "; };
  // The first bad line sets why and stops the pass, so the message names the earliest problem.
  lines([&](size_t n, std::string_view line) {
    const auto t = tokens(line);
    if (t.empty() || t[0][0] == '#') return true;
    if (t[0] == "v" || t[0] == "vt" || t[0] == "vn") {
      for (size_t i = 1; i < t.size(); ++i) {
        const std::string word(t[i]);
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod must use up the whole word, so "1.5x" fails; isfinite also turns away "nan",
        // "inf" and overflow such as "1e999", which strtod accepts.
        if (end != word.c_str() + word.size() || !std::isfinite(value)) {
          why = at(n) + "\"" + word.substr(0, 40) + "\" is not a number (a \"" + std::string(t[0]) +
                "\" line holds numbers)";
          return false;
        }
      }
      return true;
    }
    if (t[0] != "f") return true;
    if (t.size() - 1 > ObjMeshReader::kMaxFaceCorners) {
      why = at(n) + "a face with " + std::to_string(t.size() - 1) + " corners, more than the " +
            std::to_string(ObjMeshReader::kMaxFaceCorners) + " a face may have";
      return false;
    }
    for (size_t i = 1; i < t.size(); ++i) {
      // "v", "v/vt", "v//vn" or "v/vt/vn": each index a whole number.
      std::string_view corner = t[i];
      std::string_view part[3];
      size_t parts = 0;
      // Splits at the slashes: "7" gives one part, "7/2" gives two, and "1//3" gives "1", an empty
      // part and "3".
      for (size_t from = 0; parts < 3;) {
        const size_t slash = corner.find('/', from);
        part[parts++] = corner.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        if (slash == std::string_view::npos) break;
        from = slash + 1;
      }
      for (size_t k = 0; k < parts; ++k) {
        if (k > 0 && part[k].empty()) continue;  // "1//3": no uv
        const std::string word(part[k]);
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise
        // condemn a good index.
        errno = 0;
        const long long index = std::strtoll(word.c_str(), &end, 10);
        if (word.empty() || end != word.c_str() + word.size() || index == 0) {
          why = at(n) + "a face corner that is 0 or not a number (corners count from 1)";
          return false;
        }
        // long long holds more than an int does, so 2147483648 converts without ERANGE and is
        // refused by the comparison. Negative indices pass, since OBJ counts them back from the
        // latest element.
        if (errno == ERANGE || index > std::numeric_limits<int>::max() || index < -std::numeric_limits<int>::max()) {
          why = at(n) + "the face corner " + std::string(corner.substr(0, 40)) + " names an index no file can hold";
          return false;
        }
        // Only a complete lack of such lines is refused here; for an index beyond the last one,
        // Build falls back to uv (0, 0) or a computed normal.
        if ((k == 1 && uvs == 0) || (k == 2 && normals == 0)) {
          why = at(n) + "the face corner " + std::string(corner.substr(0, 40)) + " names a " +
                (k == 1 ? "texture coordinate, but the file has no \"vt\" lines"
                        : "normal, but the file has no \"vn\" lines");
          return false;
        }
      }
    }
    return true;
  });
  return why;
}

tinyobj::ObjReaderConfig Config() {
  tinyobj::ObjReaderConfig config;
  // Build skips faces that do not have three corners, so without this every quad would vanish from
  // the mesh.
  config.triangulate = true;
  // Keep colours only when every vertex has them (no white fill-in).
  config.vertex_color = false;
  return config;
}

}  // namespace

std::shared_ptr<Mesh> ObjMeshReader::ReadFile(const std::string& path, std::string& error, std::string* warning) {
  // Read whole through the one reader of content files; parsed from memory,
  // so an "mtllib" line opens no other file (the game's meshes take their
  // colours from materials, never from .mtl files).
  std::string text;
  const RegularFile::Result r = RegularFile::Read(path, text, kMaxFileBytes);
  if (!r.ok()) {
    error = r.status == RegularFile::Status::Missing ? "no such file (" + path + ")"
                                                     : r.Why(std::to_string(kMaxFileBytes >> 20) + " MiB a mesh file");
    return nullptr;
  }
  if (std::string why = Scan(text); !why.empty()) {
    error = "cannot read the file: " + why;
    return nullptr;
  }
  tinyobj::ObjReader reader;
  if (!reader.ParseFromString(text, "", Config())) {
    error = "cannot read the file: " + ReadError(reader.Error());
    return nullptr;
  }
  auto mesh = Build(reader, std::filesystem::path(path).stem().string(), error);
  // Dropped faces only matter for a mesh that was made; on failure the caller's warning string
  // stays as it was.
  if (mesh && warning) *warning = DroppedFaces(reader.Warning());
  return mesh;
}

// Mirrors ReadFile from the scan on, so a change to the steps in one belongs in the other too.
std::shared_ptr<Mesh> ObjMeshReader::ReadText(const std::string& text, const std::string& name, std::string& error,
                                              std::string* warning) {
  if (std::string why = Scan(text); !why.empty()) {
    error = "cannot read the text: " + why;
    return nullptr;
  }
  tinyobj::ObjReader reader;
  if (!reader.ParseFromString(text, "", Config())) {
    error = "cannot read the text: " + ReadError(reader.Error());
    return nullptr;
  }
  auto mesh = Build(reader, name, error);
  if (mesh && warning) *warning = DroppedFaces(reader.Warning());
  return mesh;
}

}  // namespace engine
