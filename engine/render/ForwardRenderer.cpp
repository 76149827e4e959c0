#include "engine/render/ForwardRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/gl/FullScreenPass.h"
#include "engine/render/gl/GlError.h"
#include "engine/render/gl/GpuAssetCache.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/Readback.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "engine/render/gl/UniformSet.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

constexpr const char* kCopyShader = "Quindle/Blit";

// The renderer that owns the process-wide backends (Graphics, RenderTexture,
// Camera::Render); one at a time.
ForwardRenderer* g_installed = nullptr;

bool Draws(const Camera& camera, const Renderer& r) {
  if (!r.isActiveAndEnabled()) return false;
  const int layer = r.gameObject() ? r.gameObject()->layer() : 0;
  return layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) != 0;
}

std::vector<Component*> ComponentsOf(const Camera& camera) {
  GameObject* go = camera.gameObject();
  return go ? go->GetComponents<Component>() : std::vector<Component*>{};
}

void OpaqueState() {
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

// GL's own defaults, left behind for other GL code sharing the context.
void DefaultState() {
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

struct ForwardRenderer::CameraPass {
  Camera* camera = nullptr;
  Matrix4x4 viewProjection{1.0f};
  Matrix4x4 inverseViewProjection{1.0f};
  Vector3 right{1, 0, 0}, up{0, 1, 0};
  RenderTexture* output = nullptr;  // where the camera's picture lands
  std::shared_ptr<RenderTexture> scene;  // the multisampled image drawn into
  RenderTexture* target = nullptr;       // bound target of command buffers
  std::map<std::string, std::shared_ptr<RenderTexture>, std::less<>> named;  // command-buffer temporaries
  std::vector<std::shared_ptr<RenderTexture>> held;  // temporaries to give back at the end
  int width = 1, height = 1;
};

ForwardRenderer::ForwardRenderer(std::string shaderDirectory) : shaderDirectory_(std::move(shaderDirectory)) {}

ForwardRenderer::~ForwardRenderer() { Shutdown(); }

std::string ForwardRenderer::Initialize() {
  Shutdown();
  if (!gl::GpuAssetCache::ContextCurrent()) return "ForwardRenderer: no GL context is current";
  const std::string dir = shaderDirectory_.empty() ? gl::ShaderLibrary::DefaultDirectory() : shaderDirectory_;
  auto shaders = std::make_unique<gl::ShaderLibrary>(dir);
  if (shaders->Scan() == 0) return "ForwardRenderer: no shaders in " + dir;
  if (!shaders->Program(kCopyShader))
    return std::string("ForwardRenderer: the copy shader ") + kCopyShader + " is missing or does not build";
  auto pass = std::make_unique<gl::FullScreenPass>();
  if (!pass->Create()) return "ForwardRenderer: cannot make the full-screen pass";
  if (g_installed && g_installed != this) g_installed->Shutdown();

  shaders_ = std::move(shaders);
  fullScreen_ = std::move(pass);
  assets_ = std::make_unique<gl::GpuAssetCache>();
  particleMesh_ = std::make_unique<gl::GpuMesh>();
  globals_ = std::make_unique<gl::UniformSet>();
  output_ = std::make_shared<RenderTexture>(outputWidth_, outputHeight_, 0, 1);
  output_->set_name("Output");

  Graphics::SetBackendInternal({[this](RenderTexture* s, RenderTexture* d, Material* m, int pass) {
    Blit(s, d, m, pass);
  }});
  RenderTexture::SetGpuHookInternal(&gl::GpuAssetCache::RenderTextureHook);
  Camera::SetRenderHandlerInternal([this](Camera& c) { RenderCamera(c); });
  g_installed = this;
  initialised_ = true;
  return {};
}

void ForwardRenderer::Shutdown() {
  Detach();
  if (g_installed == this) {
    Graphics::SetBackendInternal({});
    RenderTexture::SetGpuHookInternal(nullptr);
    Camera::SetRenderHandlerInternal(nullptr);
    g_installed = nullptr;
  }
  initialised_ = false;
  temporaries_.clear();
  output_.reset();
  if (!gl::GpuAssetCache::ContextCurrent()) {
    // The context went first and took every GL object with it.
    (void)shaders_.release();
    (void)fullScreen_.release();
    (void)particleMesh_.release();
    (void)assets_.release();
  }
  shaders_.reset();
  fullScreen_.reset();
  particleMesh_.reset();
  assets_.reset();
  globals_.reset();
}

void ForwardRenderer::SetOutputSize(int widthPx, int heightPx) {
  outputWidth_ = std::max(widthPx, 1);
  outputHeight_ = std::max(heightPx, 1);
  if (output_) output_->SetSize(outputWidth_, outputHeight_);
}

void ForwardRenderer::SetMsaaSamples(int samples) { msaaSamples_ = std::clamp(samples, 1, 16); }

void ForwardRenderer::AttachTo(Runtime& rt) {
  Detach();
  attached_ = &rt;
  hook_ = rt.AddFrameHook(FramePhase::Render, [this] {
    if (renderEveryFrame) RenderFrame();
  });
}

void ForwardRenderer::Detach() {
  if (attached_) attached_->RemoveFrameHook(hook_);
  attached_ = nullptr;
  hook_ = 0;
}

std::shared_ptr<RenderTexture> ForwardRenderer::TemporaryTarget(int width, int height, int depthBits,
                                                                int samples) {
  for (Temporary& t : temporaries_) {
    const RenderTexture& r = *t.texture;
    if (!t.inUse && r.width() == width && r.height() == height && r.depth() == depthBits &&
        r.antiAliasing() == samples) {
      t.inUse = true;
      return t.texture;
    }
  }
  // Targets of an old size are dropped rather than kept for ever.
  std::erase_if(temporaries_, [&](const Temporary& t) {
    return !t.inUse && (t.texture->width() != width || t.texture->height() != height);
  });
  auto texture = std::make_shared<RenderTexture>(width, height, depthBits, samples);
  temporaries_.push_back({texture, true});
  return texture;
}

// ---- frame ------------------------------------------------------------------

void ForwardRenderer::RenderFrame() {
  if (!initialised_) return;
  stats_ = {};
  outputTouched_ = false;
  output_->SetSize(outputWidth_, outputHeight_);
  for (Camera* camera : Camera::allCameras()) RenderCamera(*camera);

  gl::RenderTexture* out = assets_->TargetFor(*output_);
  if (!out) return;
  out->Bind();
  if (!outputTouched_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The UI canvas draws here, over every camera and image pass.
  if (overlay_) overlay_(out->Width(), out->Height());
  DefaultState();
  gl::LogGlErrors("ForwardRenderer::RenderFrame");
}

void ForwardRenderer::RenderCamera(Camera& camera) {
  if (!initialised_) return;
  CameraPass p;
  p.camera = &camera;
  p.output = camera.targetTexture ? camera.targetTexture : output_.get();
  p.width = p.output->width();
  p.height = p.output->height();
  if (!assets_->TargetFor(*p.output)) return;
  p.scene = TemporaryTarget(p.width, p.height, 24, msaaSamples_);
  p.held.push_back(p.scene);
  p.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  p.inverseViewProjection = glm::inverse(p.viewProjection);
  const Matrix4x4 toWorld = camera.cameraToWorldMatrix();
  p.right = glm::normalize(Vector3(toWorld[0]));
  p.up = glm::normalize(Vector3(toWorld[1]));
  *globals_ = gl::UniformSet();

  CameraPass* savedPass = current_;
  Camera* savedCamera = Camera::current();
  current_ = &p;
  Camera::SetCurrentInternal(&camera);
  ++stats_.cameras;

  for (Component* c : ComponentsOf(camera))
    if (c->isActiveAndEnabled()) c->OnPreRender();

  ClearCamera(camera, p);
  DrawOpaque(camera, p);
  for (const auto& buffer : camera.GetCommandBuffers(CameraEvent::AfterForwardOpaque)) {
    PlayCommandBuffer(*buffer, p);
    ++stats_.commandBuffers;
  }
  DrawParticles(camera, p);
  RunImagePasses(camera, p);

  for (Component* c : ComponentsOf(camera))
    if (c->isActiveAndEnabled()) c->OnPostRender();

  for (auto& held : p.held)
    for (Temporary& t : temporaries_)
      if (t.texture == held) t.inUse = false;
  current_ = savedPass;
  Camera::SetCurrentInternal(savedCamera);
  DefaultState();
  if (p.output == output_.get()) outputTouched_ = true;
}

void ForwardRenderer::ClearCamera(Camera& camera, CameraPass& p) {
  gl::RenderTexture* scene = assets_->TargetFor(*p.scene);
  if (!scene) return;
  const bool previousPicture = camera.clearFlags == CameraClearFlags::Depth ||
                               camera.clearFlags == CameraClearFlags::Nothing;
  if (previousPicture && (p.output != output_.get() || outputTouched_)) {
    // Draw over what earlier cameras left in the output.
    BlitTexture(assets_->TextureFor(*p.output), scene->DrawFramebuffer(), p.width, p.height, nullptr, 0);
  }
  scene->Bind();
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  const Color& bg = camera.backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, bg.a);
  switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
      glClear(previousPicture && (p.output != output_.get() || outputTouched_)
                  ? GL_DEPTH_BUFFER_BIT
                  : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      if (!outputTouched_ && p.output == output_.get()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
  }
  if (camera.clearFlags == CameraClearFlags::Skybox) DrawSky(p);
}

void ForwardRenderer::DrawSky(CameraPass& p) {
  std::shared_ptr<Material> sky = RenderSettings::skybox();
  if (!sky) return;
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = Prepare(*sky, uniforms, hasTexture);
  if (!program) return;
  ApplyFrameUniforms(*program, p, p.width, p.height, 0);
  fullScreen_->Draw(*program, uniforms);
}

void ForwardRenderer::DrawOpaque(Camera& camera, CameraPass& p) {
  gl::RenderTexture* scene = assets_->TargetFor(*p.scene);
  if (!scene) return;
  scene->Bind();
  OpaqueState();
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  if (!scenes) return;
  for (MeshRenderer* r : scenes->FindObjectsOfType<MeshRenderer>()) {
    if (!Draws(camera, *r)) continue;
    for (const auto& material : r->sharedMaterials())
      if (material) DrawMesh(*r, *material, 0, p, p.width, p.height);
  }
}

void ForwardRenderer::DrawParticles(Camera& camera, CameraPass& p) {
  SceneManager* scenes = Runtime::Current() ? &Runtime::Current()->scenes() : nullptr;
  gl::RenderTexture* scene = assets_->TargetFor(*p.scene);
  if (!scenes || !scene) return;
  std::vector<Particle> particles;
  gl::MeshArrays quads;
  for (ParticleSystemRenderer* r : scenes->FindObjectsOfType<ParticleSystemRenderer>()) {
    if (!Draws(camera, *r)) continue;
    ParticleSystem* system = r->particleSystem();
    std::shared_ptr<Material> material = r->sharedMaterial();
    if (!system || !material || system->GetParticles(particles) == 0) continue;
    quads = {};
    for (const Particle& particle : particles) {
      const Vector3 centre = system->ParticleWorldPosition(particle);
      const float half = particle.startSize * 0.5f;
      const Vector3 dx = p.right * half, dy = p.up * half;
      const uint32_t base = static_cast<uint32_t>(quads.positions.size());
      quads.positions.insert(quads.positions.end(),
                             {centre - dx - dy, centre - dx + dy, centre + dx + dy, centre + dx - dy});
      quads.uvs.insert(quads.uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
      const Color32 c = particle.startColor;
      quads.colors.insert(quads.colors.end(), 4, glm::u8vec4(c.r, c.g, c.b, c.a));
      quads.normals.insert(quads.normals.end(), 4, -glm::cross(p.right, p.up));
      quads.indices.insert(quads.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (!particleMesh_->Upload(quads)) continue;
    gl::UniformSet uniforms;
    bool hasTexture = false;
    const gl::ShaderProgram* program = Prepare(*material, uniforms, hasTexture);
    if (!program) continue;
    scene->Bind();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    globals_->Apply(*program);
    ApplyFrameUniforms(*program, p, p.width, p.height, 0);
    uniforms.Apply(*program);
    program->SetMatrix4("u_ObjectToWorld", Matrix4x4(1.0f));
    program->SetMatrix3("u_NormalToWorld", glm::mat3(1.0f));
    program->SetFloat("u_HasMainTex", hasTexture ? 1.0f : 0.0f);
    particleMesh_->Draw();
    ++stats_.drawCalls;
  }
  OpaqueState();
}

void ForwardRenderer::RunImagePasses(Camera& camera, CameraPass& p) {
  RenderTexture* source = p.scene.get();
  std::shared_ptr<RenderTexture> chain[2];
  for (Component* c : ComponentsOf(camera)) {
    if (!c->isActiveAndEnabled()) continue;
    const int next = source == chain[0].get() ? 1 : 0;
    if (!chain[next]) {
      chain[next] = TemporaryTarget(p.width, p.height, 0, 1);
      p.held.push_back(chain[next]);
    }
    if (c->OnRenderImage(source, chain[next].get())) {
      source = chain[next].get();
      ++stats_.imagePasses;
    }
  }
  gl::RenderTexture* out = assets_->TargetFor(*p.output);
  if (!out) return;
  glDisable(GL_CULL_FACE);
  gl::RenderTexture* in = assets_->TargetFor(*source);
  if (in && in->Width() == out->Width() && in->Height() == out->Height() && out->Samples() == 1) {
    // Same size: one framebuffer copy resolves the samples straight into the
    // output, where resolving and then drawing a copy would fill the screen
    // twice.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, in->DrawFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out->DrawFramebuffer());
    glBlitFramebuffer(0, 0, in->Width(), in->Height(), 0, 0, out->Width(), out->Height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    out->Bind();  // left bound, as the drawn copy leaves it
    ++stats_.drawCalls;
    return;
  }
  BlitTexture(assets_->TextureFor(*source), out->DrawFramebuffer(), out->Width(), out->Height(), nullptr, 0);
}

// ---- drawing ------------------------------------------------------------------

const gl::ShaderProgram* ForwardRenderer::Prepare(const Material& material, gl::UniformSet& uniforms,
                                                  bool& hasMainTexture) {
  hasMainTexture = false;
  const std::string& name = material.shaderName();
  if (name.empty()) return nullptr;
  const gl::ShaderProgram* program = shaders_->Program(name);  // logs once when missing
  const gl::ShaderSource* source = shaders_->Source(name);
  if (!program || !source) return nullptr;
  uniforms = gl::UniformSet::FromDefaults(*source);
  for (const gl::ShaderProperty& property : source->properties)
    if (property.type == gl::ShaderPropertyType::Texture) uniforms.SetTexture(property.name, assets_->WhiteTexture());
  for (const auto& [key, value] : material.vectorValues()) uniforms.SetVector(key, value);
  for (const auto& [key, value] : material.floatValues()) uniforms.SetFloat(key, value);
  for (const auto& [key, texture] : material.textureValues()) {
    const unsigned id = texture ? assets_->TextureFor(*texture) : 0;
    uniforms.SetTexture(key, id != 0 ? id : assets_->WhiteTexture());
    if (id != 0 && key == "_MainTex") hasMainTexture = true;
  }
  return program;
}

void ForwardRenderer::ApplyFrameUniforms(const gl::ShaderProgram& program, const CameraPass& p, int targetWidth,
                                         int targetHeight, int pass) const {
  program.SetMatrix4("u_ViewProjection", p.viewProjection);
  program.SetMatrix4("u_InverseViewProjection", p.inverseViewProjection);
  program.SetVector3("u_MainLightDirection", RenderSettings::mainLightDirection());
  program.SetVector2("u_ScreenSize", glm::vec2(targetWidth, targetHeight));
  program.SetInt("u_Pass", pass);
}

bool ForwardRenderer::DrawMesh(MeshRenderer& renderer, Material& material, int pass, const CameraPass& p,
                               int targetWidth, int targetHeight) {
  std::shared_ptr<Mesh> mesh = renderer.drawnMesh();
  if (!mesh) return false;
  const gl::GpuMesh* gpu = assets_->MeshFor(*mesh, renderer.additionalVertexStreams.get());
  if (!gpu) return false;
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = Prepare(material, uniforms, hasTexture);
  if (!program) return false;
  globals_->Apply(*program);
  ApplyFrameUniforms(*program, p, targetWidth, targetHeight, pass);
  uniforms.Apply(*program);
  const Matrix4x4& model = renderer.transform()->localToWorldMatrix();
  const glm::mat3 linear(model);
  program->SetMatrix4("u_ObjectToWorld", model);
  program->SetMatrix3("u_NormalToWorld", glm::inverseTranspose(linear));
  program->SetFloat("u_HasMainTex", hasTexture ? 1.0f : 0.0f);
  // A mirrored object (negative scale) turns its winding over.
  glFrontFace(glm::determinant(linear) < 0 ? GL_CCW : GL_CW);
  gpu->Draw();
  glFrontFace(GL_CW);
  ++stats_.drawCalls;
  return true;
}

void ForwardRenderer::Blit(RenderTexture* source, RenderTexture* destination, Material* material, int pass) {
  if (!initialised_) return;
  RenderTexture* target = destination ? destination : (current_ ? current_->output : output_.get());
  gl::RenderTexture* out = assets_->TargetFor(*target);
  if (!out) return;
  const unsigned texture = source ? assets_->TextureFor(*source) : 0;
  BlitTexture(texture, out->DrawFramebuffer(), out->Width(), out->Height(), material, pass);
}

void ForwardRenderer::BlitTexture(unsigned sourceTexture, unsigned destinationFramebuffer, int width, int height,
                                  Material* material, int pass) {
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = material ? Prepare(*material, uniforms, hasTexture) : shaders_->Program(kCopyShader);
  if (!program) return;
  glBindFramebuffer(GL_FRAMEBUFFER, destinationFramebuffer);
  glViewport(0, 0, width, height);
  globals_->Apply(*program);
  if (current_) ApplyFrameUniforms(*program, *current_, width, height, pass);
  else program->SetVector2("u_ScreenSize", glm::vec2(width, height)), program->SetInt("u_Pass", pass);
  fullScreen_->Draw(*program, uniforms, sourceTexture);
  ++stats_.drawCalls;
}

void ForwardRenderer::Present(int drawableWidth, int drawableHeight) {
  if (!initialised_ || drawableWidth <= 0 || drawableHeight <= 0) return;
  gl::RenderTexture* out = assets_->TargetFor(*output_);
  if (!out) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, out->ResolvedFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const bool same = drawableWidth == out->Width() && drawableHeight == out->Height();
  glBlitFramebuffer(0, 0, out->Width(), out->Height(), 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::LogGlErrors("ForwardRenderer::Present");
}

std::vector<uint8_t> ForwardRenderer::ReadFrame() {
  if (!initialised_) return {};
  gl::RenderTexture* out = assets_->TargetFor(*output_);
  return out ? gl::ReadPixelsRgba(*out) : std::vector<uint8_t>{};
}

std::vector<uint8_t> ForwardRenderer::ReadPixels(RenderTexture& texture) {
  if (!initialised_) return {};
  gl::RenderTexture* t = assets_->TargetFor(texture);
  return t ? gl::ReadPixelsRgba(*t) : std::vector<uint8_t>{};
}

// ---- command buffers -----------------------------------------------------------

RenderTexture* ForwardRenderer::ResolveTarget(const RenderTargetIdentifier& id, CameraPass& p) {
  switch (id.kind) {
    case RenderTargetIdentifier::Kind::CameraTarget: return p.scene.get();
    case RenderTargetIdentifier::Kind::Texture: return id.texture.get();
    case RenderTargetIdentifier::Kind::Temporary: {
      auto it = p.named.find(id.name);
      if (it != p.named.end()) return it->second.get();
      Log::Warning("ForwardRenderer: command buffer uses the temporary target `" + id.name +
                   "` before GetTemporaryRT; command skipped.");
      return nullptr;
    }
  }
  return nullptr;
}

void ForwardRenderer::BindTarget(const RenderTargetIdentifier& id, CameraPass& p) {
  p.target = ResolveTarget(id, p);
  if (!p.target) return;
  if (gl::RenderTexture* t = assets_->TargetFor(*p.target)) t->Bind();
}

void ForwardRenderer::PlayCommandBuffer(const CommandBuffer& buffer, CameraPass& p) {
  using Type = CommandBuffer::Command::Type;
  BindTarget(RenderTargetIdentifier::CameraTarget(), p);
  std::vector<std::string> gotHere;
  for (const CommandBuffer::Command& c : buffer.commands()) {
    switch (c.type) {
      case Type::GetTemporaryRT: {
        auto texture = TemporaryTarget(c.width, c.height, c.depthBits, 1);
        texture->filterMode = c.filter;
        p.held.push_back(texture);
        p.named[c.target.name] = texture;
        gotHere.push_back(c.target.name);
        break;
      }
      case Type::ReleaseTemporaryRT:
        p.named.erase(c.target.name);
        break;
      case Type::SetRenderTarget:
        BindTarget(c.target, p);
        break;
      case Type::ClearRenderTarget: {
        if (!p.target) break;
        if (gl::RenderTexture* t = assets_->TargetFor(*p.target)) t->Bind();
        GLbitfield bits = 0;
        if (c.clearColor) {
          glClearColor(c.color.r, c.color.g, c.color.b, c.color.a);
          bits |= GL_COLOR_BUFFER_BIT;
        }
        if (c.clearDepth) {
          glDepthMask(GL_TRUE);
          bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (bits) glClear(bits);
        break;
      }
      case Type::DrawRenderer: {
        auto* renderer = dynamic_cast<MeshRenderer*>(c.renderer.Get());
        std::shared_ptr<Material> material = c.material ? c.material : (renderer ? renderer->sharedMaterial() : nullptr);
        if (!renderer || !material || !p.target) break;
        gl::RenderTexture* t = assets_->TargetFor(*p.target);
        if (!t) break;
        t->Bind();
        OpaqueState();
        DrawMesh(*renderer, *material, std::max(c.pass, 0), p, t->Width(), t->Height());
        break;
      }
      case Type::Blit: {
        RenderTexture* source = ResolveTarget(c.source, p);
        RenderTexture* destination = ResolveTarget(c.target, p);
        if (!source || !destination) break;
        Blit(source, destination, c.material.get(), std::max(c.pass, 0));
        p.target = destination;
        break;
      }
      case Type::SetGlobalVector:
        globals_->SetVector(c.name, c.vector);
        break;
      case Type::SetGlobalFloat:
        globals_->SetFloat(c.name, c.vector.x);
        break;
    }
  }
  // Temporaries a buffer forgot to release go with the buffer.
  for (const std::string& name : gotHere) p.named.erase(name);
  OpaqueState();
}

}  // namespace engine
