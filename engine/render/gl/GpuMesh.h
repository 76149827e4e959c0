#pragma once
// GpuMesh: a triangle mesh in GPU buffers (one VAO, an interleaved VBO and
// an index buffer). See GlError.h for the GL layer's banner.
//
// Vertex attribute locations, fixed for every shader:
//   0 position (vec3), 1 normal (vec3), 2 colour (vec4 from 8-bit channels,
//   normalised to 0..1), 3 uv (vec2).
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/gtc/type_precision.hpp>
#include <vector>

namespace engine::gl {

// Plain arrays, one entry per vertex. Every array except positions may be
// empty: normals then default to (0, 1, 0), colours to opaque white, uvs to
// (0, 0). Indices list triangles (three per triangle); when empty, the
// positions are drawn as a triangle list in order.
struct MeshArrays {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::u8vec4> colors;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

class GpuMesh {
 public:
  static constexpr unsigned kPositionLocation = 0;
  static constexpr unsigned kNormalLocation = 1;
  static constexpr unsigned kColorLocation = 2;
  static constexpr unsigned kUvLocation = 3;

  GpuMesh() = default;
  ~GpuMesh();
  GpuMesh(GpuMesh&& other) noexcept;
  GpuMesh& operator=(GpuMesh&& other) noexcept;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  // Uploads (or replaces) the mesh. Refuses, with a warning naming the
  // problem, arrays of mismatched lengths, an index past the last vertex or a
  // count not a multiple of 3; the previous contents then stay.
  bool Upload(const MeshArrays& arrays);
  // The same, for lines: every two vertices (or indices) make one line.
  bool UploadLines(const MeshArrays& arrays);
  void Destroy();
  bool IsValid() const { return vao_ != 0; }

  // Draws every triangle (or line) with whatever program is current.
  void Draw() const;

  uint32_t VertexCount() const { return vertexCount_; }
  uint32_t IndexCount() const { return indexCount_; }

 private:
  bool UploadAs(const MeshArrays& arrays, bool lines);
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  uint32_t vertexCount_ = 0, indexCount_ = 0;
  unsigned mode_ = 0x0004;  // GL_TRIANGLES or GL_LINES
};

}  // namespace engine::gl
