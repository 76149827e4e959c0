/*
 * Packs separate vertex arrays into one interleaved buffer and draws it. Triangle and line uploads
 * share one path, which checks the arrays before any GL call, so a refusal leaves the old mesh
 * drawable. The first upload creates the GL objects and records the vertex layout; later ones only
 * replace the buffers' contents. Draw relies on the counts and mode left by the last accepted
 * upload.
 */
#include "engine/render/gl/GpuMesh.h"

#include "engine/render/gl/GlApi.h"

#include <cstddef>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine::gl {

namespace {

// One vertex as the buffer holds it: fields at bytes 0, 12, 24 and 28, 12 + 12 + 4 + 8 = 36 in
// all. The attribute pointers take their offsets from here, but a changed field type also needs
// its component count and type changed there.
struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::u8vec4 color;
  glm::vec2 uv;
};
static_assert(sizeof(Vertex) == 36, "the interleaved layout has no padding");

// Reports the first failed check in `problem`, which must come in empty because any text in it is
// read as a failure. Four positions with 6 indices can pass as triangles; the same four without
// indices fail, as 4 % 3 = 1. Wholly empty arrays pass and give a mesh that draws nothing.
bool CheckArrays(const MeshArrays& a, std::string& problem, size_t perPrimitive) {
  const size_t n = a.positions.size();
  auto sized = [n](size_t count) { return count == 0 || count == n; };
  if (!sized(a.normals.size())) problem = "normals";
  else if (!sized(a.colors.size())) problem = "colors";
  else if (!sized(a.uvs.size())) problem = "uvs";
  if (!problem.empty()) {
    problem += " has a different length than positions (" + std::to_string(n) + ")";
    return false;
  }
  const size_t triangleItems = a.indices.empty() ? n : a.indices.size();
  if (triangleItems % perPrimitive != 0) {
    problem = (a.indices.empty() ? "vertex" : "index") + std::string(" count ") + std::to_string(triangleItems) +
              " is not a multiple of " + std::to_string(perPrimitive);
    return false;
  }
  for (uint32_t index : a.indices)
    if (index >= n) {
      problem = "index " + std::to_string(index) + " is past the last vertex (" + std::to_string(n) + " vertices)";
      return false;
    }
  return true;
}

}  // namespace

GpuMesh::~GpuMesh() { Destroy(); }

// Zeroing the source's names hands over ownership: its destructor then finds no vertex array and
// deletes nothing.
GpuMesh::GpuMesh(GpuMesh&& other) noexcept
    : vao_(std::exchange(other.vao_, 0)),
      vbo_(std::exchange(other.vbo_, 0)),
      ebo_(std::exchange(other.ebo_, 0)),
      vertexCount_(std::exchange(other.vertexCount_, 0)),
      indexCount_(std::exchange(other.indexCount_, 0)),
      mode_(other.mode_) {}

GpuMesh& GpuMesh::operator=(GpuMesh&& other) noexcept {
  if (this != &other) {
    Destroy();
    vao_ = std::exchange(other.vao_, 0);
    vbo_ = std::exchange(other.vbo_, 0);
    ebo_ = std::exchange(other.ebo_, 0);
    vertexCount_ = std::exchange(other.vertexCount_, 0);
    indexCount_ = std::exchange(other.indexCount_, 0);
    mode_ = other.mode_;
  }
  return *this;
}

bool GpuMesh::UploadLines(const MeshArrays& arrays) { return UploadAs(arrays, true); }

bool GpuMesh::Upload(const MeshArrays& arrays) { return UploadAs(arrays, false); }

bool GpuMesh::UploadAs(const MeshArrays& arrays, bool lines) {
  std::string problem;
  if (!CheckArrays(arrays, problem, lines ? 2 : 3)) {
    Log::Warning("GpuMesh: Upload: " + problem + "; mesh left unchanged.");
    return false;
  }
  std::vector<Vertex> vertices(arrays.positions.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].position = arrays.positions[i];
    vertices[i].normal = arrays.normals.empty() ? glm::vec3(0, 1, 0) : arrays.normals[i];
    vertices[i].color = arrays.colors.empty() ? glm::u8vec4(255) : arrays.colors[i];
    vertices[i].uv = arrays.uvs.empty() ? glm::vec2(0) : arrays.uvs[i];
  }
  if (vao_ == 0) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(kPositionLocation);
    glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, stride,
                          gl::BufferOffset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(kNormalLocation);
    glVertexAttribPointer(kNormalLocation, 3, GL_FLOAT, GL_FALSE, stride, gl::BufferOffset(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(kColorLocation);
    glVertexAttribPointer(kColorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          gl::BufferOffset(offsetof(Vertex, color)));
    glEnableVertexAttribArray(kUvLocation);
    glVertexAttribPointer(kUvLocation, 2, GL_FLOAT, GL_FALSE, stride, gl::BufferOffset(offsetof(Vertex, uv)));
  } else {
    // The vertex array remembers its index buffer, so binding it brings ebo_ back for the second
    // glBufferData below; GL_ARRAY_BUFFER is not part of that state and needs its own bind.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(arrays.indices.size() * sizeof(uint32_t)),
               arrays.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  vertexCount_ = static_cast<uint32_t>(vertices.size());
  indexCount_ = static_cast<uint32_t>(arrays.indices.size());
  mode_ = lines ? GL_LINES : GL_TRIANGLES;
  return true;
}

void GpuMesh::Destroy() {
  // The three names are created together, so vao_ alone tells whether there are any to delete, and
  // a second call finds 0.
  if (vao_ != 0) {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    glDeleteVertexArrays(1, &vao_);
  }
  vao_ = vbo_ = ebo_ = 0;
  vertexCount_ = indexCount_ = 0;
}

void GpuMesh::Draw() const {
  if (vao_ == 0 || vertexCount_ == 0) return;
  glBindVertexArray(vao_);
  // With the index buffer bound through the vertex array, nullptr means byte offset 0 into it.
  if (indexCount_ > 0) glDrawElements(mode_, static_cast<GLsizei>(indexCount_), GL_UNSIGNED_INT, nullptr);
  else glDrawArrays(mode_, 0, static_cast<GLsizei>(vertexCount_));
  glBindVertexArray(0);
}

}  // namespace engine::gl
