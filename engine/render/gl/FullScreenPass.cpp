/*
 * Draws triangles without vertex buffers, so the program's vertex stage has to place the vertices
 * itself. Create must succeed before Draw or DrawGrid; otherwise they log a warning and skip. Both
 * apply the caller's uniforms and then go through DrawVertices, which switches off depth testing,
 * blending and culling for the draw and restores them afterwards.
 */
#include "engine/render/gl/FullScreenPass.h"

#include "engine/render/gl/GlApi.h"

#include "engine/core/Log.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/UniformSet.h"

namespace engine::gl {

FullScreenPass::~FullScreenPass() { Destroy(); }

bool FullScreenPass::Create() {
  // Core profile draws need a bound VAO even without attributes.
  if (vao_ == 0) glGenVertexArrays(1, &vao_);
  return vao_ != 0;
}

void FullScreenPass::Destroy() {
  // Zeroing the handle makes a repeated Destroy harmless and lets Create make a new array later.
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  vao_ = 0;
}

void FullScreenPass::Draw(const ShaderProgram& program, const UniformSet& uniforms, unsigned sourceTexture) const {
  if (vao_ == 0 || !program.IsValid()) {
    Log::Warning("FullScreenPass: Draw: " +
                 std::string(vao_ == 0 ? "the pass was not created" : "the program is not valid") + "; skipped.");
    return;
  }
  const int freeUnit = uniforms.Apply(program);
  // The source goes on the unit Apply returned, and only if the program has a _MainTex uniform.
  // Unit 0 is made active again afterwards, while the source stays bound on its own unit.
  if (sourceTexture != 0 && program.HasUniform("_MainTex")) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(freeUnit));
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    program.SetInt("_MainTex", freeUnit);
    glActiveTexture(GL_TEXTURE0);
  }
  DrawVertices(3);
}

void FullScreenPass::DrawGrid(const ShaderProgram& program, const UniformSet& uniforms, int cells) const {
  if (vao_ == 0 || !program.IsValid() || cells < 1) {
    Log::Warning(std::string("FullScreenPass: DrawGrid: ") +
                 (vao_ == 0            ? "the pass was not created"
                  : !program.IsValid() ? "the program is not valid"
                                       : "no cells") +
                 "; skipped.");
    return;
  }
  uniforms.Apply(program);
  program.SetInt("u_GridCells", cells);
  // Each cell takes two triangles, so 10 cells a side need 6 * 10 * 10 = 600 vertices.
  DrawVertices(6 * cells * cells);
}

void FullScreenPass::DrawVertices(int count) const {
  // State is read before it is changed, so a caller in the middle of a blended or depth-tested
  // pass gets its settings back. The vertex array binding is not saved: it ends as 0.
  const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  const GLboolean cull = glIsEnabled(GL_CULL_FACE);
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);

  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, count);
  glBindVertexArray(0);

  if (depthTest) glEnable(GL_DEPTH_TEST);
  if (blend) glEnable(GL_BLEND);
  if (cull) glEnable(GL_CULL_FACE);
  glDepthMask(depthMask);
}

}  // namespace engine::gl
