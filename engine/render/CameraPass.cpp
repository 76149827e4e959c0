#include "engine/render/CameraPass.h"

#include <epoxy/gl.h>

#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/CommandBufferPlayer.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBatch.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/DebugLines.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Skybox.h"
#include "engine/render/gl/FullScreenPass.h"
#include "engine/render/gl/GpuAssetCache.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/UniformSet.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {

// The sky's gradient is worked out on a grid of this many squares a side.
constexpr int kSkyGridCells = 24;

bool Draws(const Camera& camera, const Renderer& r) {
  if (!r.isActiveAndEnabled()) return false;
  const int layer = r.gameObject() ? r.gameObject()->layer() : 0;
  return layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) != 0;
}

std::vector<Component*> ComponentsOf(const Camera& camera) {
  GameObject* go = camera.gameObject();
  return go ? go->GetComponents<Component>() : std::vector<Component*>{};
}

}  // namespace

CameraPass::CameraPass(ForwardRenderer& renderer, Camera& cam, RenderTexture& out)
    : camera(&cam), output(&out), width(out.width()), height(out.height()), renderer_(renderer) {
  viewProjection = cam.projectionMatrix() * cam.worldToCameraMatrix();
  inverseViewProjection = glm::inverse(viewProjection);
  const Matrix4x4 toWorld = cam.cameraToWorldMatrix();
  right = glm::normalize(Vector3(toWorld[0]));
  up = glm::normalize(Vector3(toWorld[1]));
}

void CameraPass::UseOpaqueState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Front faces are clockwise in our left-handed world; the projection keeps
  // that winding on screen, so GL sees fronts as clockwise too.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
}

void CameraPass::NotifyWillRender() {
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  if (!scenes) return;
  for (MeshRenderer* r : scenes->FindObjectsOfType<MeshRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    for (Component* c : r->gameObject()->GetComponents<Component>())
      if (c != r && c->isActiveAndEnabled()) c->OnWillRenderObject();
  }
}

void CameraPass::Draw() {
  // Before anything of this camera is drawn: a mirror renders its reflection
  // camera from here, which must not interleave with this camera's targets.
  NotifyWillRender();
  for (Component* c : ComponentsOf(*camera))
    if (c->isActiveAndEnabled()) c->OnPreRender();

  Clear();
  DrawOpaque();
  for (const auto& buffer : camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque)) {
    CommandBufferPlayer(renderer_, *this).Play(*buffer);
    ++renderer_.stats_.commandBuffers;
  }
  DrawParticles();
  RunImagePasses();

  for (Component* c : ComponentsOf(*camera))
    if (c->isActiveAndEnabled()) c->OnPostRender();
}

void CameraPass::Clear() {
  ForwardRenderer& r = renderer_;
  gl::RenderTexture* image = r.assets_->TargetFor(*scene);
  if (!image) return;
  const bool previousPicture = camera->clearFlags == CameraClearFlags::Depth ||
                               camera->clearFlags == CameraClearFlags::Nothing;
  const bool toScreen = output == r.output_.get();
  if (previousPicture && (!toScreen || r.outputTouched_)) {
    // Draw over what earlier cameras left in the output.
    r.BlitTexture(r.assets_->TextureFor(*output), image->DrawFramebuffer(), width, height, nullptr, 0);
  }
  image->Bind();
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  const Color& bg = camera->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, bg.a);
  switch (camera->clearFlags) {
    case CameraClearFlags::Skybox:
      // The sky covers every pixel: clearing the colour under it would fill
      // the image twice (with four samples a pixel, a clear costs as much as
      // the sky). Cleared only when there is no sky to draw.
      glClear(GL_DEPTH_BUFFER_BIT);
      if (!DrawSky()) glClear(GL_COLOR_BUFFER_BIT);
      break;
    case CameraClearFlags::SolidColor:
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
      glClear(previousPicture && (!toScreen || r.outputTouched_) ? GL_DEPTH_BUFFER_BIT
                                                                 : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      if (!r.outputTouched_ && toScreen) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
  }
}

bool CameraPass::DrawSky() {
  std::shared_ptr<Material> sky = Skybox::For(*camera);
  if (!sky) return false;
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = renderer_.Prepare(*sky, uniforms, hasTexture);
  if (!program || !program->IsValid()) return false;
  renderer_.ApplyFrameUniforms(*program, *this, width, height, 0);
  renderer_.fullScreen_->DrawGrid(*program, uniforms, kSkyGridCells);
  return true;
}

void CameraPass::DrawOpaque() {
  gl::RenderTexture* image = renderer_.assets_->TargetFor(*scene);
  if (!image) return;
  image->Bind();
  UseOpaqueState();
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  if (!scenes) return;
  for (MeshRenderer* r : scenes->FindObjectsOfType<MeshRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    for (const auto& material : r->sharedMaterials())
      if (material) renderer_.DrawMesh(*r, *material, 0, *this, width, height);
  }
  if (DebugLines::enabled()) DrawDebugLines();
}

void CameraPass::DrawDebugLines() {
  const std::vector<DebugLines::Line>& lines = DebugLines::Collect();
  std::shared_ptr<Shader> shader = Shader::Find("Quindle/Unlit");
  if (lines.empty() || !shader) return;
  gl::MeshArrays arrays;
  for (const DebugLines::Line& l : lines) {
    const Color32 c = l.color.ToColor32();
    arrays.positions.insert(arrays.positions.end(), {l.from, l.to});
    arrays.colors.insert(arrays.colors.end(), 2, glm::u8vec4(c.r, c.g, c.b, c.a));
  }
  if (!renderer_.lineMesh_->UploadLines(arrays)) return;
  Material unlit(shader);
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = renderer_.Prepare(unlit, uniforms, hasTexture);
  if (!program) return;
  // Seen where nothing hides them, drawn over by nothing later.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  renderer_.ApplyFrameUniforms(*program, *this, width, height, 0);
  uniforms.Apply(*program);
  program->SetMatrix4("u_ObjectToWorld", Matrix4x4(1.0f));
  renderer_.lineMesh_->Draw();
  ++renderer_.stats_.drawCalls;
  UseOpaqueState();
}

void CameraPass::DrawParticles() {
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  gl::RenderTexture* image = renderer_.assets_->TargetFor(*scene);
  if (!scenes || !image) return;
  ParticleBatch batch;
  for (ParticleSystemRenderer* r : scenes->FindObjectsOfType<ParticleSystemRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    ParticleSystem* system = r->particleSystem();
    std::shared_ptr<Material> material = r->sharedMaterial();
    if (!system || !material || batch.Build(*system, right, up) == 0) continue;
    if (!renderer_.particleMesh_->Upload(batch.quads())) continue;
    gl::UniformSet uniforms;
    bool hasTexture = false;
    const gl::ShaderProgram* program = renderer_.Prepare(*material, uniforms, hasTexture);
    if (!program) continue;
    image->Bind();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer_.globals_->Apply(*program);
    renderer_.ApplyFrameUniforms(*program, *this, width, height, 0);
    uniforms.Apply(*program);
    program->SetMatrix4("u_ObjectToWorld", Matrix4x4(1.0f));
    program->SetMatrix3("u_NormalToWorld", glm::mat3(1.0f));
    program->SetFloat("u_HasMainTex", hasTexture ? 1.0f : 0.0f);
    renderer_.particleMesh_->Draw();
    ++renderer_.stats_.drawCalls;
  }
  UseOpaqueState();
}

void CameraPass::RunImagePasses() {
  ForwardRenderer& r = renderer_;
  RenderTexture* source = scene.get();
  std::shared_ptr<RenderTexture> chain[2];
  gl::RenderTexture* out = r.assets_->TargetFor(*output);
  if (!out) return;
  std::vector<Component*> passes;
  for (Component* c : ComponentsOf(*camera))
    if (c->isActiveAndEnabled()) passes.push_back(c);
  // The last pass writes the output itself when it can (same size, one
  // sample): a full-screen copy less per frame.
  const bool lastToOutput = out->Samples() == 1 && out->Width() == width && out->Height() == height;
  for (size_t i = 0; i < passes.size(); ++i) {
    if (lastToOutput && i + 1 == passes.size()) {
      if (passes[i]->OnRenderImage(source, output)) {
        ++r.stats_.imagePasses;
        out->Bind();
        return;
      }
      break;
    }
    const int next = source == chain[0].get() ? 1 : 0;
    if (!chain[next]) {
      chain[next] = r.TemporaryTarget(width, height, 0, 1);
      held.push_back(chain[next]);
    }
    if (passes[i]->OnRenderImage(source, chain[next].get())) {
      source = chain[next].get();
      ++r.stats_.imagePasses;
    }
  }
  glDisable(GL_CULL_FACE);
  gl::RenderTexture* in = r.assets_->TargetFor(*source);
  if (in && in->Width() == out->Width() && in->Height() == out->Height() && out->Samples() == 1) {
    // Same size: one framebuffer copy resolves the samples straight into the
    // output, where resolving and then drawing a copy would fill the screen
    // twice.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, in->DrawFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out->DrawFramebuffer());
    glBlitFramebuffer(0, 0, in->Width(), in->Height(), 0, 0, out->Width(), out->Height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    out->Bind();  // left bound, as the drawn copy leaves it
    ++r.stats_.drawCalls;
    return;
  }
  r.BlitTexture(r.assets_->TextureFor(*source), out->DrawFramebuffer(), out->Width(), out->Height(), nullptr, 0);
}

}  // namespace engine
