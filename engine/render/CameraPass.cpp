#include "engine/render/CameraPass.h"

#include "engine/render/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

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
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Skybox.h"
#include "engine/render/gl/FullScreenPass.h"
#include "engine/render/gl/GpuAssetCache.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/PassTimings.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/UniformSet.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

// The sky's gradient is worked out on a grid of this many squares a side
// (whatever the image's size: a sky's gradient can turn sharply, and a
// mirror's small image sees as much of it as the screen).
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

void AddToKey(std::vector<uint64_t>& key, const void* p) { key.push_back(reinterpret_cast<uintptr_t>(p)); }
// A float's bits (what std::bit_cast gives, which the web build's library lacks).
uint64_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
void AddToKey(std::vector<uint64_t>& key, const Vector4& v) {
  key.push_back(Bits(v.x) | Bits(v.y) << 32);
  key.push_back(Bits(v.z) | Bits(v.w) << 32);
}
void AddToKey(std::vector<uint64_t>& key, const Matrix4x4& m) {
  for (int c = 0; c < 4; ++c) AddToKey(key, Vector4(m[c]));
}

// A material as drawn: itself, its values (by its change counter) and its
// textures. False for a texture that cameras draw into (its picture changes
// with no counter to tell), unless it is `own`, the target being drawn.
bool AddMaterialToKey(std::vector<uint64_t>& key, const Material* m, const RenderTexture* own) {
  AddToKey(key, m);
  if (!m) return true;
  key.push_back(m->version());
  for (const auto& [name, texture] : m->textureValues()) {
    AddToKey(key, texture.get());
    if (!texture) continue;
    if (dynamic_cast<const RenderTexture*>(texture.get()) && texture.get() != own) return false;
    key.push_back(texture->version());
  }
  return true;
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
  // Something to draw after all (made by a pre-render step): the image with
  // every sample.
  if (samples > 1 && scene && scene->antiAliasing() != samples && !DrawsOnlyItsClear()) {
    scene = renderer_.TemporaryTarget(width, height, 24, samples);
    held.push_back(scene);
  }

  if (KeepsLastPicture()) {
    for (Component* c : ComponentsOf(*camera))
      if (c->isActiveAndEnabled()) c->OnPostRender();
    return;
  }
  Scissor(true);
  Clear();
  DrawOpaque();
  // Command buffers draw into targets of their own sizes.
  Scissor(false);
  for (const auto& buffer : camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque)) {
    gl::PassTimings::Scope timed(renderer_.timings_, [&] { return renderer_.PassName(buffer->name); });
    CommandBufferPlayer(renderer_, *this).Play(*buffer);
    ++renderer_.stats_.commandBuffers;
  }
  Scissor(true);
  DrawParticles();
  if (DebugLines::enabled()) DrawDebugLines(true);
  RunImagePasses();
  Scissor(false);
  RememberPicture();

  for (Component* c : ComponentsOf(*camera))
    if (c->isActiveAndEnabled()) c->OnPostRender();
}

bool CameraPass::DrawsOnlyItsClear() const {
  if (camera->clearFlags != CameraClearFlags::SolidColor || DebugLines::enabled() ||
      !camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque).empty())
    return false;
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  if (!scenes) return false;
  for (MeshRenderer* r : scenes->FindObjectsOfType<MeshRenderer>())
    if (Draws(*camera, *r) && !r->sharedMaterials().empty()) return false;
  for (ParticleSystemRenderer* r : scenes->FindObjectsOfType<ParticleSystemRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    if (const ParticleSystem* system = r->particleSystem(); system && system->particleCount() > 0) return false;
  }
  return true;
}

void CameraPass::Scissor(bool on) const {
  const Vector4& r = camera->drawnRect;
  const int x0 = std::clamp(static_cast<int>(std::floor(r.x * static_cast<float>(width))), 0, width);
  const int y0 = std::clamp(static_cast<int>(std::floor(r.y * static_cast<float>(height))), 0, height);
  const int x1 = std::clamp(static_cast<int>(std::ceil((r.x + r.z) * static_cast<float>(width))), x0, width);
  const int y1 = std::clamp(static_cast<int>(std::ceil((r.y + r.w) * static_cast<float>(height))), y0, height);
  if (!on || (x0 == 0 && y0 == 0 && x1 == width && y1 == height)) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
}

bool CameraPass::KeepsLastPicture() {
  keyed_ = false;
  if (!camera->keepUnchangedPicture || output == renderer_.output_.get()) return false;
  gl::RenderTexture* target = renderer_.assets_->TargetFor(*output);
  if (!target) return false;
  key_.clear();
  if (!PictureKey(key_)) {
    renderer_.kept_.erase(target);
    return false;
  }
  keyed_ = true;
  auto it = renderer_.kept_.find(target);
  if (it == renderer_.kept_.end() || it->second.drawStamp != target->DrawStamp() || it->second.key != key_)
    return false;
  it->second.lastFrame = renderer_.frameNumber_;
  ++renderer_.stats_.picturesKept;
  return true;
}

void CameraPass::RememberPicture() {
  if (!keyed_) return;
  keyed_ = false;
  if (gl::RenderTexture* target = renderer_.assets_->TargetFor(*output))
    renderer_.kept_[target] = {std::move(key_), target->DrawStamp(), renderer_.frameNumber_};
}

bool CameraPass::PictureKey(std::vector<uint64_t>& key) const {
  // What draws on its own terms, or over what the target held.
  if (DebugLines::enabled() || !camera->GetCommandBuffers(CameraEvent::AfterForwardOpaque).empty()) return false;
  if (camera->clearFlags == CameraClearFlags::Depth || camera->clearFlags == CameraClearFlags::Nothing) return false;
  for (Component* c : ComponentsOf(*camera))
    if (c->isActiveAndEnabled() && c != camera && !ComponentCast<Skybox>(c) && !ComponentCast<Transform>(c))
      return false;
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  if (!scenes) return false;
  for (ParticleSystemRenderer* r : scenes->FindObjectsOfType<ParticleSystemRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    if (const ParticleSystem* system = r->particleSystem(); system && system->particleCount() > 0) return false;
  }

  AddToKey(key, viewProjection);
  AddToKey(key, camera->drawnRect);
  key.push_back(static_cast<uint64_t>(camera->clearFlags));
  AddToKey(key, Vector4(camera->backgroundColor.r, camera->backgroundColor.g, camera->backgroundColor.b,
                        camera->backgroundColor.a));
  key.push_back(static_cast<uint32_t>(camera->cullingMask));
  key.push_back(static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
  key.push_back(static_cast<uint64_t>(scene ? scene->antiAliasing() : 0));
  key.push_back(Graphics::invertCulling() ? 1 : 0);
  AddToKey(key, Vector4(RenderSettings::mainLightDirection(), 0));
  if (camera->clearFlags == CameraClearFlags::Skybox && !AddMaterialToKey(key, Skybox::For(*camera).get(), output))
    return false;
  for (MeshRenderer* r : scenes->FindObjectsOfType<MeshRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    AddToKey(key, r);
    AddToKey(key, r->transform()->localToWorldMatrix());
    for (const std::shared_ptr<Mesh>& mesh : {r->drawnMesh(), r->additionalVertexStreams}) {
      AddToKey(key, mesh.get());
      key.push_back(mesh ? mesh->version() : 0);
    }
    for (const auto& material : r->sharedMaterials())
      if (!AddMaterialToKey(key, material.get(), output)) return false;
  }
  return true;
}

void CameraPass::Clear() {
  ForwardRenderer& r = renderer_;
  gl::PassTimings::Scope timed(r.timings_, [&] { return r.PassName("clear"); });
  gl::RenderTexture* image = r.assets_->TargetFor(*scene);
  if (!image) return;
  const bool previousPicture =
      camera->clearFlags == CameraClearFlags::Depth || camera->clearFlags == CameraClearFlags::Nothing;
  const bool toScreen = output == r.output_.get();
  if (previousPicture && (!toScreen || r.outputTouched_)) {
    // Draw over what earlier cameras left in the output.
    r.BlitTexture(r.assets_->TextureFor(*output), image->DrawFramebuffer(), width, height, nullptr, 0);
  }
  image->Bind();
  glDepthMask(GL_TRUE);
#if defined(QUINDLE_GLES)
  glClearDepthf(1.0f);
#else
  glClearDepth(1.0);
#endif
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
    case CameraClearFlags::SolidColor: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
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
  gl::PassTimings::Scope timed(renderer_.timings_, [&] { return renderer_.PassName("sky"); });
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = renderer_.Prepare(*sky, uniforms, hasTexture);
  if (!program || !program->IsValid()) return false;
  renderer_.ApplyFrameUniforms(*program, *this, width, height, 0);
  // The sky covers every pixel and has no edges of its own: drawn without
  // multisampling, each pixel's samples all take its one colour (the same
  // picture, within a level, where the grid's triangles meet), and the
  // rasteriser works out coverage once a pixel instead of once a sample.
  // (ES cannot switch multisampling off: there the sky is drawn per sample.)
#if !defined(QUINDLE_GLES)
  glDisable(GL_MULTISAMPLE);
#endif
  renderer_.fullScreen_->DrawGrid(*program, uniforms, kSkyGridCells);
#if !defined(QUINDLE_GLES)
  glEnable(GL_MULTISAMPLE);
#endif
  return true;
}

void CameraPass::DrawOpaque() {
  gl::RenderTexture* image = renderer_.assets_->TargetFor(*scene);
  if (!image) return;
  gl::PassTimings::Scope timed(renderer_.timings_, [&] { return renderer_.PassName("opaque"); });
  image->Bind();
  UseOpaqueState();
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  if (!scenes) return;
  for (MeshRenderer* r : scenes->FindObjectsOfType<MeshRenderer>()) {
    if (!Draws(*camera, *r)) continue;
    for (const auto& material : r->sharedMaterials())
      if (material) {
        gl::PassTimings* each = renderer_.timings_ && renderer_.timings_->eachMesh ? renderer_.timings_ : nullptr;
        gl::PassTimings::Scope timed(each, [&] {
          return renderer_.PassName("opaque, " + r->gameObject()->name() + " (" + material->shaderName() + ")");
        });
        renderer_.DrawMesh(*r, *material, 0, *this, width, height);
      }
  }
  if (DebugLines::enabled()) DrawDebugLines(false);
}

void CameraPass::DrawDebugLines(bool overlay) {
  const std::vector<DebugLines::Line>& lines = DebugLines::Collect();
  std::shared_ptr<Shader> shader = Shader::Find("Quindle/Unlit");
  gl::RenderTexture* image = renderer_.assets_->TargetFor(*scene);
  if (lines.empty() || !shader || !image) return;
  gl::MeshArrays arrays;
  for (const DebugLines::Line& l : lines) {
    if (l.overlay != overlay) continue;
    const Color32 c = l.color.ToColor32();
    arrays.positions.insert(arrays.positions.end(), {l.from, l.to});
    arrays.colors.insert(arrays.colors.end(), 2, glm::u8vec4(c.r, c.g, c.b, c.a));
  }
  if (arrays.positions.empty() || !renderer_.lineMesh_->UploadLines(arrays)) return;
  Material unlit(shader);
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = renderer_.Prepare(unlit, uniforms, hasTexture);
  if (!program) return;
  image->Bind();
  // Seen where nothing hides them, or (overlay lines) wherever they are;
  // drawn over by nothing later.
  if (overlay) glDisable(GL_DEPTH_TEST);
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
  gl::PassTimings::Scope timed(renderer_.timings_, [&] { return renderer_.PassName("particles"); });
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
  // The last pass that will draw writes the output itself when it can (same
  // size, one sample): a full-screen copy less per frame. Passes after it
  // that skip (a glow or a fade the layer's pass has taken over) change
  // nothing; one that draws after all reads the output and the picture is
  // copied back at the end.
  size_t last = passes.size();
  if (out->Samples() == 1 && out->Width() == width && out->Height() == height)
    for (size_t i = 0; i < passes.size(); ++i)
      if (passes[i]->WillRenderImage()) last = i;
  for (size_t i = 0; i < passes.size(); ++i) {
    RenderTexture* destination = output;
    if (i != last) {
      const int next = source == chain[0].get() ? 1 : 0;
      if (!chain[next]) {
        chain[next] = r.TemporaryTarget(width, height, 0, 1);
        held.push_back(chain[next]);
      }
      destination = chain[next].get();
    }
    if (passes[i]->OnRenderImage(source, destination)) {
      source = destination;
      ++r.stats_.imagePasses;
    }
  }
  if (source == output) {
    out->Bind();
    return;
  }
  if (source == scene.get() && scene->antiAliasing() <= 1 && DrawsOnlyItsClear()) {
    // The picture is the clear colour alone: clearing the output gives the
    // same pixels as copying it, without a copy between two formats (the
    // window's) that a software driver first generates code for.
    out->Bind();
    const Color& bg = camera->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  glDisable(GL_CULL_FACE);
  gl::PassTimings::Scope timed(r.timings_, [&] { return r.PassName("picture into the output"); });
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
