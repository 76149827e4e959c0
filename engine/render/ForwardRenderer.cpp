/*
 * Draws the cameras of a runtime into textures and brings the output texture to the window.
 * Initialize builds the GL objects and installs this renderer as the runtime's backend; until it
 * succeeds, the drawing and reading calls return without doing anything. RenderFrame then goes
 * through the cameras, each drawn by RenderCamera with a CameraPass, whose meshes and full-screen
 * passes come back through DrawMesh and BlitTexture. Both rely on Prepare to turn a material into
 * a program and its uniforms. current_ and globals_ describe the camera being drawn, and are saved
 * and restored because RenderCamera can be entered again from inside itself.
 */
#include "engine/render/ForwardRenderer.h"

#include "engine/render/gl/GlApi.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/LaunchTrace.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraPass.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/gl/FullScreenPass.h"
#include "engine/render/gl/GlError.h"
#include "engine/render/gl/GpuAssetCache.h"
#include "engine/render/gl/ProgramBinaryCache.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/PassTimings.h"
#include "engine/render/gl/Readback.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "engine/render/gl/UniformSet.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/render/internal/RenderInternal.h"
#include "engine/render/internal/TextureInternal.h"

namespace engine {

namespace {

// Used by BlitTexture when there is no material. Initialize builds it up front, so a missing copy
// shader fails there and not at the first blit.
constexpr const char* kCopyShader = "Quindle/Blit";

// The renderer that serves a runtime's backends (Graphics, RenderTexture,
// Camera::Render); one per runtime.
struct InstalledRenderer {
  // Not owned; Shutdown sets it back to null when the renderer goes.
  ForwardRenderer* renderer = nullptr;
};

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

ForwardRenderer::ForwardRenderer(std::string shaderDirectory) : shaderDirectory_(std::move(shaderDirectory)) {}

ForwardRenderer::~ForwardRenderer() { Shutdown(); }

// Returns an empty string on success, else the reason. It starts with Shutdown, which also
// detaches the frame hook, so AttachTo belongs after this call. New objects are built in locals
// and moved into the members once the checks have passed, so a failure leaves this renderer shut
// down and another installed renderer undisturbed.
std::string ForwardRenderer::Initialize() {
  Shutdown();
  Runtime* rt = Runtime::Current();
  if (!rt) return "ForwardRenderer: no runtime is current";
  if (!gl::GpuAssetCache::ContextCurrent()) return "ForwardRenderer: no GL context is current";
  const std::string dir = shaderDirectory_.empty() ? gl::ShaderLibrary::DefaultDirectory() : shaderDirectory_;
  auto shaders = std::make_unique<gl::ShaderLibrary>(dir);
  if (shaders->Scan() == 0) return "ForwardRenderer: no shaders in " + dir;
  std::unique_ptr<gl::ProgramBinaryCache> cache;
  if (!programCacheFolder_.empty()) {
    cache = std::make_unique<gl::ProgramBinaryCache>(gl::ProgramBinaryCache::ForCurrentContext(programCacheFolder_));
    // The shader library keeps only a bare pointer to the cache, so the cache has to outlive it. A
    // cache that is not enabled is dropped, and shaders are then built without one.
    if (cache->Enabled()) shaders->SetBinaryCache(cache.get());
    else cache.reset();
  }
  if (!shaders->Program(kCopyShader))
    return std::string("ForwardRenderer: the copy shader ") + kCopyShader + " is missing or does not build";
  auto pass = std::make_unique<gl::FullScreenPass>();
  if (!pass->Create()) return "ForwardRenderer: cannot make the full-screen pass";
  InstalledRenderer* installed = &rt->ServiceOrAdd<InstalledRenderer>();
  // The previous renderer must go before the backends are set below: its Shutdown clears them, and
  // would otherwise remove the ones just installed.
  if (installed->renderer && installed->renderer != this) installed->renderer->Shutdown();

  shaders_ = std::move(shaders);
  programCache_ = std::move(cache);
  fullScreen_ = std::move(pass);
  assets_ = std::make_unique<gl::GpuAssetCache>();
  particleMesh_ = std::make_unique<gl::GpuMesh>();
  lineMesh_ = std::make_unique<gl::GpuMesh>();
  globals_ = std::make_unique<gl::UniformSet>();
  output_ = std::make_shared<RenderTexture>(outputWidth_, outputHeight_, 0, 1);
  output_->set_name("Output");

  // These callbacks capture this, so they must not outlive the renderer; Shutdown takes them out
  // again.
  RenderInternal::SetGraphicsBackend(
      {[this](RenderTexture* s, RenderTexture* d, Material* m, int pass) { Blit(s, d, m, pass); },
       [this](RenderTexture* d, const Color& c) { Clear(d, c); }});
  TextureInternal::SetRenderTextureHook(&gl::GpuAssetCache::RenderTextureHook);
  RenderInternal::SetCameraRenderHandler([this](Camera& c) { RenderCamera(c); });
  installed->renderer = this;
  installedIn_ = rt;
  initialised_ = true;
  return {};
}

// Can be called repeatedly and before Initialize: the pointers it resets may be null already, and
// installedIn_ is null once the backends have been removed.
void ForwardRenderer::Shutdown() {
  Detach();
  // Only while the runtime it serves is the current one: the backends are
  // that runtime's services.
  InstalledRenderer* installed = Runtime::CurrentService<InstalledRenderer>();
  // A renderer that has been replaced no longer matches installed->renderer, and so leaves its
  // successor's backends alone.
  if (installedIn_ && Runtime::Current() == installedIn_ && installed && installed->renderer == this) {
    RenderInternal::SetGraphicsBackend({});
    TextureInternal::SetRenderTextureHook(nullptr);
    RenderInternal::SetCameraRenderHandler(nullptr);
    installed->renderer = nullptr;
  }
  installedIn_ = nullptr;
  initialised_ = false;
  temporaries_.clear();
  kept_.clear();
  output_.reset();
  // release() gives the wrappers up without running their destructors, so the resets below find
  // null pointers and no GL clean-up is attempted without a context.
  if (!gl::GpuAssetCache::ContextCurrent()) {
    // The context went first and took every GL object with it.
    (void)shaders_.release();
    (void)fullScreen_.release();
    (void)particleMesh_.release();
    (void)lineMesh_.release();
    (void)assets_.release();
  }
  // shaders_ goes before programCache_, because it may still point to that cache.
  shaders_.reset();
  programCache_.reset();
  fullScreen_.reset();
  particleMesh_.reset();
  lineMesh_.reset();
  assets_.reset();
  globals_.reset();
}

// May be called before Initialize, which makes the output texture with the stored size. Sizes
// below 1 become 1, so a minimised window's 0 x 0 still gives a valid texture.
void ForwardRenderer::SetOutputSize(int widthPx, int heightPx) {
  outputWidth_ = std::max(widthPx, 1);
  outputHeight_ = std::max(heightPx, 1);
  if (output_) output_->SetSize(outputWidth_, outputHeight_);
}

void ForwardRenderer::SetWindowIsOutput(bool on) {
  if (on == windowIsOutput_) return;
  windowIsOutput_ = on;
  // The texture's GPU side is made again, as a window target or a plain one.
  if (output_ && initialised_) output_->Release();
}

// 0 means follow QualitySettings, which msaaSamples() then reads on each call. Other values are
// held to 1..16: -3 becomes 1 and 32 becomes 16.
void ForwardRenderer::SetMsaaSamples(int samples) { msaaSamples_ = samples == 0 ? 0 : std::clamp(samples, 1, 16); }

int ForwardRenderer::msaaSamples() const { return msaaSamples_ == 0 ? QualitySettings::msaaSamples() : msaaSamples_; }

// Keeps a bare pointer to rt and a hook that captures this, so the runtime must still exist when
// Detach runs, and Detach must run before the renderer goes; the destructor sees to the latter
// through Shutdown.
void ForwardRenderer::AttachTo(Runtime& rt) {
  Detach();
  attached_ = &rt;
  hook_ = rt.AddFrameHook(FramePhase::Render, [this] {
    if (!renderEveryFrame) return;
    const bool firstDraw = !drewOnce_;
    if (firstDraw) LaunchTrace::Mark("scene updated, drawing");
    RenderFrame();
    drewOnce_ = true;
    if (firstDraw) LaunchTrace::Mark("first frame's draws issued");
  });
}

void ForwardRenderer::Detach() {
  if (attached_) attached_->RemoveFrameHook(hook_);
  attached_ = nullptr;
  hook_ = 0;
}

// Hands out a pooled target whose size, depth and sample count match exactly, or makes one. It
// stays marked in use until RenderCamera finds it in the pass's held list, so a caller has to add
// it there or it is never reused. Contents and filter mode are whatever the last user left.
std::shared_ptr<RenderTexture> ForwardRenderer::TemporaryTarget(int width, int height, int depthBits, int samples) {
  for (Temporary& t : temporaries_) {
    const RenderTexture& r = *t.texture;
    if (!t.inUse && r.width() == width && r.height() == height && r.depth() == depthBits &&
        r.antiAliasing() == samples) {
      t.inUse = true;
      t.lastFrame = frameNumber_;
      return t.texture;
    }
  }
  // Targets not asked for in the last two frames are dropped (a resize, a
  // mirror gone) rather than kept for ever; those of this frame's other sizes
  // stay, since one frame asks for several (the screen, a mirror's square,
  // half-size effect maps) and remaking them costs more than the drawing.
  std::erase_if(temporaries_, [&](const Temporary& t) { return !t.inUse && t.lastFrame + 2 < frameNumber_; });
  auto texture = std::make_shared<RenderTexture>(width, height, depthBits, samples);
  temporaries_.push_back({texture, true, frameNumber_});
  return texture;
}

// ---- frame ------------------------------------------------------------------

void ForwardRenderer::RenderFrame() {
  if (!initialised_) return;
  // Advanced before anything is drawn, since the ages of temporaries_ and kept_ are measured
  // against it.
  ++frameNumber_;
  stats_ = {};
  outputTouched_ = false;
  output_->SetSize(outputWidth_, outputHeight_);
  // Done before the cameras run, so that the output already has its window target when they ask
  // for it.
  if (windowIsOutput_) assets_->WindowTargetFor(*output_);
  std::erase_if(kept_, [&](const auto& entry) { return entry.second.lastFrame + 2 < frameNumber_; });
  for (Camera* camera : Camera::allCameras()) RenderCamera(*camera);

  gl::RenderTexture* out = assets_->TargetFor(*output_);
  if (!out) return;
  // Each RenderCamera ends in DefaultState, which binds framebuffer 0, so the output is bound
  // again for the clear and the overlay.
  out->Bind();
  // With no camera drawn to the output, last frame's picture would still be there under the
  // overlay; it is cleared to opaque black instead.
  if (!outputTouched_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The UI canvas draws here, over every camera and image pass.
  if (overlay_) {
    gl::PassTimings::Scope timed(timings_, [] { return std::string("overlay (UI)"); });
    overlay_(out->Width(), out->Height());
  }
  DefaultState();
  gl::LogGlErrors("ForwardRenderer::RenderFrame");
}

void ForwardRenderer::RenderCamera(Camera& camera) {
  if (!initialised_) return;
  CameraPass p(*this, camera, camera.targetTexture ? *camera.targetTexture : *output_);
  if (!assets_->TargetFor(*p.output)) return;
  // A camera's limit can only lower the sample count: with 4 samples set, a limit of 2 gives 2, a
  // limit of 8 gives 4, and 0 means no limit.
  const int samples = camera.maxMsaaSamples > 0 ? std::min(camera.maxMsaaSamples, msaaSamples()) : msaaSamples();
  p.samples = samples;
  // A camera that draws nothing but its clear colour has no edges to smooth, so one sample is
  // enough for it.
  p.scene = TemporaryTarget(p.width, p.height, 24, samples > 1 && p.DrawsOnlyItsClear() ? 1 : samples);
  p.held.push_back(p.scene);
  // A camera drawn from inside another's drawing (a mirror's) must leave the
  // outer camera's globals as they were.
  gl::UniformSet savedGlobals = *globals_;
  *globals_ = gl::UniformSet();

  // Saved on the stack, so nested cameras unwind in order. The outer camera's targets are still
  // marked in use, and the inner one therefore gets others from the pool.
  CameraPass* savedPass = current_;
  Camera* savedCamera = Camera::current();
  current_ = &p;
  RenderInternal::SetCurrentCamera(&camera);
  ++stats_.cameras;

  {
    // What is not timed as a pass of its own: the camera's set-up, its
    // components' calls, the image passes' plumbing.
    gl::PassTimings::Scope timed(timings_, [&] { return PassName("the rest"); });
    p.Draw();
  }

  // Targets return to the pool only now, when the whole pass is over, since until then a later
  // step may still read them.
  for (auto& held : p.held)
    for (Temporary& t : temporaries_)
      if (t.texture == held) t.inUse = false;
  // Putting the outer state back also drops the globals that this camera's command buffers set, so
  // they do not reach the next camera.
  current_ = savedPass;
  *globals_ = std::move(savedGlobals);
  RenderInternal::SetCurrentCamera(savedCamera);
  DefaultState();
  if (p.output == output_.get()) outputTouched_ = true;
}

// ---- drawing ------------------------------------------------------------------

const gl::ShaderProgram* ForwardRenderer::Prepare(const Material& material, gl::UniformSet& uniforms,
                                                  bool& hasMainTexture, int pass) {
  // Fills uniforms in layers, later ones replacing earlier: the shader's defaults, white for each
  // declared texture, then the material's own values. Returns null when the material names no
  // shader or the program cannot be had, and callers then skip the draw.
  hasMainTexture = false;
  const std::string& name = material.shaderName();
  if (name.empty()) return nullptr;
  const gl::ShaderSource* source = shaders_->Source(name);
  if (!source) return shaders_->Program(name, pass);  // logs once when missing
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
  // Comes last because SwitchesOff reads the finished uniforms to pick the program variant.
  return shaders_->Program(name, pass, SwitchesOff(*source, uniforms));
}

// Builds a mask in which bit i means that switch i is off: with switches 0 and 2 at their off
// values the result is 1 + 4 = 5. The lookup order has to mirror the order in which DrawMesh and
// BlitTexture apply uniforms; otherwise the chosen variant would disagree with the value the
// shader sees.
unsigned ForwardRenderer::SwitchesOff(const gl::ShaderSource& source, const gl::UniformSet& uniforms) const {
  unsigned off = 0;
  for (size_t i = 0; i < source.switches.size(); ++i) {
    const gl::ShaderSwitch& sw = source.switches[i];
    // The value the draw will see: the material's (applied last), else a
    // global of the render settings, else a command buffer's, else GL's 0.
    float value = 0;
    const gl::UniformSet::Value* own = uniforms.Find(sw.uniform);
    const auto& settings = RenderSettings::globalFloats();
    if (own) {
      const float* f = std::get_if<float>(own);
      if (!f) continue;  // not a float: the switch stays on
      value = *f;
    } else if (auto it = settings.find(sw.uniform); it != settings.end()) {
      value = it->second;
    } else if (const gl::UniformSet::Value* global = globals_->Find(sw.uniform)) {
      const float* f = std::get_if<float>(global);
      if (!f) continue;
      value = *f;
    }
    // An exact comparison: a value merely close to offValue keeps the switch on. A uniform found
    // nowhere counts as 0, so a switch whose off value is 0 is then off.
    if (value == sw.offValue) off |= 1u << i;
  }
  return off;
}

std::string ForwardRenderer::PassName(const std::string& what) const {
  const GameObject* go = current_ && current_->camera ? current_->camera->gameObject() : nullptr;
  return (go ? go->name() : std::string("no camera")) + ": " + what;
}

// Sets what depends on the camera and the target. Sizes are those of the target being drawn to, so
// a half-size effect map sees its own pixels in u_ScreenSize and not the camera's. It resets
// u_FullScreenPass to 0, which is why BlitTexture sets 1 afterwards.
void ForwardRenderer::ApplyFrameUniforms(const gl::ShaderProgram& program, const CameraPass& p, int targetWidth,
                                         int targetHeight, int pass) const {
  program.SetMatrix4("u_ViewProjection", p.viewProjection);
  program.SetMatrix4("u_InverseViewProjection", p.inverseViewProjection);
  program.SetVector3("u_MainLightDirection", RenderSettings::mainLightDirection());
  program.SetVector2("u_ScreenSize", glm::vec2(targetWidth, targetHeight));
  program.SetInt("u_Pass", pass);
  program.SetFloat("u_FullScreenPass", 0.0f);
  for (const auto& [name, value] : RenderSettings::globalVectors()) program.SetVector4(name, value);
  for (const auto& [name, value] : RenderSettings::globalFloats()) program.SetFloat(name, value);
}

// Returns true only if a draw was issued; a missing mesh, GPU mesh or program gives false and
// leaves the draw count alone.
bool ForwardRenderer::DrawMesh(MeshRenderer& renderer, Material& material, int pass, const CameraPass& p,
                               int targetWidth, int targetHeight) {
  std::shared_ptr<Mesh> mesh = renderer.drawnMesh();
  if (!mesh) return false;
  const gl::GpuMesh* gpu = assets_->MeshFor(*mesh, renderer.additionalVertexStreams.get());
  if (!gpu) return false;
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program = Prepare(material, uniforms, hasTexture, pass);
  if (!program) return false;
  // The order decides who wins when names clash: command buffer globals first, then render
  // settings, then the material's values.
  globals_->Apply(*program);
  ApplyFrameUniforms(*program, p, targetWidth, targetHeight, pass);
  uniforms.Apply(*program);
  const Matrix4x4& model = renderer.transform()->localToWorldMatrix();
  // The upper-left 3 x 3 part holds rotation and scale without translation, which must not affect
  // normals.
  const glm::mat3 linear(model);
  program->SetMatrix4("u_ObjectToWorld", model);
  // The inverse transpose keeps normals perpendicular to a stretched surface: a scale of (2, 1, 1)
  // multiplies them by (0.5, 1, 1).
  program->SetMatrix3("u_NormalToWorld", glm::inverseTranspose(linear));
  program->SetFloat("u_HasMainTex", hasTexture ? 1.0f : 0.0f);
  // A mirrored object (negative scale) turns its winding over, and so does a
  // camera whose view is mirrored (Graphics::SetInvertCulling).
  glFrontFace((glm::determinant(linear) < 0) != Graphics::invertCulling() ? GL_CCW : GL_CW);
  gpu->Draw();
  // Clockwise is the winding of an ordinary draw here, so it is put back for the next one. A
  // mirrored object in a mirrored view cancels out and is drawn clockwise as well.
  glFrontFace(GL_CW);
  ++stats_.drawCalls;
  return true;
}

// A null destination means the current camera's output, or the renderer's output texture when no
// camera is drawing. A null source gives texture 0, and a null material a plain copy.
void ForwardRenderer::Blit(RenderTexture* source, RenderTexture* destination, Material* material, int pass) {
  if (!initialised_) return;
  RenderTexture* target = destination ? destination : (current_ ? current_->output : output_.get());
  gl::RenderTexture* out = assets_->TargetFor(*target);
  if (!out) return;
  // A pass that reads the samples of a multisampled picture itself (a
  // sampler2DMS "_MainTexSamples") gets them as they are: the picture is
  // not resolved for it, a full-screen pass saved.
  if (source && material) {
    gl::RenderTexture* in = assets_->TargetFor(*source);
    const gl::ShaderProgram* program = shaders_->Program(material->shaderName(), pass);
    if (in && in->SampleTexture() != 0 && program && program->HasUniform("_MainTexSamples")) {
      BlitTexture(0, out->DrawFramebuffer(), out->Width(), out->Height(), material, pass, in);
      return;
    }
  }
  const unsigned texture = source ? assets_->TextureFor(*source) : 0;
  BlitTexture(texture, out->DrawFramebuffer(), out->Width(), out->Height(), material, pass);
}

// Clears colour only, with the same choice of target for a null destination as Blit, and leaves
// that target bound.
void ForwardRenderer::Clear(RenderTexture* destination, const Color& color) {
  if (!initialised_) return;
  RenderTexture* target = destination ? destination : (current_ ? current_->output : output_.get());
  gl::RenderTexture* out = assets_->TargetFor(*target);
  if (!out) return;
  out->Bind();
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void ForwardRenderer::BlitTexture(unsigned sourceTexture, unsigned destinationFramebuffer, int width, int height,
                                  Material* material, int pass, const gl::RenderTexture* samples) {
  gl::PassTimings::Scope timed(timings_, [&] {
    return PassName((material ? material->shaderName() + " pass " + std::to_string(pass) : std::string("copy")) + ", " +
                    std::to_string(width) + " x " + std::to_string(height));
  });
  gl::UniformSet uniforms;
  bool hasTexture = false;
  const gl::ShaderProgram* program =
      material ? Prepare(*material, uniforms, hasTexture, pass) : shaders_->Program(kCopyShader);
  if (!program) return;
  glBindFramebuffer(GL_FRAMEBUFFER, destinationFramebuffer);
  glViewport(0, 0, width, height);
  globals_->Apply(*program);
  // Outside a camera there are no matrices to give, so the shader gets only the target size and
  // the pass number.
  if (current_) ApplyFrameUniforms(*program, *current_, width, height, pass);
  else program->SetVector2("u_ScreenSize", glm::vec2(width, height)), program->SetInt("u_Pass", pass);
  // Shaders that serve both meshes and full-screen passes tell them apart by this.
  program->SetFloat("u_FullScreenPass", 1.0f);
  if (samples) {
    // After every unit the uniform set and the source may take.
    const int unit = static_cast<int>(uniforms.Size()) + 1;
    // Size() counts values of every type, so this unit is past any that the textures can need:
    // with 6 values it is unit 7. Sharing a unit would fail, since GL does not let samplers of
    // different types use the same one in a draw.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
#if !defined(QUINDLE_GLES)
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, samples->SampleTexture());
#endif
    // glBindTexture acts on the active unit, so unit 0 is made active again to keep later binds
    // off the multisample texture's unit.
    glActiveTexture(GL_TEXTURE0);
    program->SetInt("_MainTexSamples", unit);
    program->SetInt("_MainTexSampleCount", samples->Samples());
  }
  fullScreen_->Draw(*program, uniforms, sourceTexture);
  ++stats_.drawCalls;
}

void ForwardRenderer::Present(int drawableWidth, int drawableHeight) {
  if (!initialised_ || drawableWidth <= 0 || drawableHeight <= 0) return;
  gl::RenderTexture* out = assets_->TargetFor(*output_);
  if (!out || out->IsWindow()) return;  // drawn where it is shown
  // Reads the resolved framebuffer, because a multisampled one cannot be blitted to a different
  // size.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, out->ResolvedFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Equal sizes are copied pixel for pixel. Otherwise the picture is stretched to fill the window
  // with linear filtering, without keeping its proportions: 1280 x 720 shown at 2560 x 1440 is
  // doubled.
  const bool same = drawableWidth == out->Width() && drawableHeight == out->Height();
  glBlitFramebuffer(0, 0, out->Width(), out->Height(), 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::LogGlErrors("ForwardRenderer::Present");
}

// An empty vector means that there was nothing to read: the renderer is not initialised, or the
// output has no GPU target.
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

}  // namespace engine
