#pragma once
// FullScreenPass: draws one triangle that covers the whole viewport with a
// program and a uniform set; the image passes of the renderer (sky, screen
// transition, bloom steps) are built on it. See GlError.h for the GL layer's
// banner.
//
// The triangle carries no vertex data: full-screen vertex stages derive the
// corner from gl_VertexID (0, 1, 2 -> NDC (-1,-1), (3,-1), (-1,3)), as the
// shaders in assets/shaders/ do. The pass draws into whatever framebuffer and
// viewport are bound.
namespace engine::gl {

class ShaderProgram;
class UniformSet;

class FullScreenPass {
 public:
  FullScreenPass() = default;
  ~FullScreenPass();
  FullScreenPass(const FullScreenPass&) = delete;
  FullScreenPass& operator=(const FullScreenPass&) = delete;

  bool Create();
  void Destroy();
  bool IsValid() const { return vao_ != 0; }

  // Applies `uniforms` to `program` and draws. When `sourceTexture` is not 0
  // it is bound as the sampler "_MainTex" (after the set's own textures, so
  // it wins over a "_MainTex" in the set). Depth test, depth writes,
  // blending and face culling are off during the draw and restored after.
  void Draw(const ShaderProgram& program, const UniformSet& uniforms, unsigned sourceTexture = 0) const;
  // The viewport as `cells` x `cells` squares of two triangles each (6 x
  // cells x cells vertices, none stored), for a vertex stage that works out
  // what changes smoothly across the screen once per corner; it gets the
  // int "u_GridCells" and derives the corners from gl_VertexID (Quindle/Sky).
  void DrawGrid(const ShaderProgram& program, const UniformSet& uniforms, int cells) const;

 private:
  void DrawVertices(int count) const;

  unsigned vao_ = 0;
};

}  // namespace engine::gl
