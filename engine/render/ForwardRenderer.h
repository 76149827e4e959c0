#pragma once
// ForwardRenderer: draws the scene's cameras with OpenGL. See Renderer.h for
// the render module and docs/rendering.md for the order of the passes.
//
// Each enabled camera on an active object, lowest depth first, draws into a
// multisampled image of the output size (of its targetTexture's size when it
// has one; Camera::maxMsaaSamples may lower the samples per pixel) (CameraPass.h draws steps 1 to 6; the
// command buffers play through CommandBufferPlayer.h, particles batch through
// ParticleBatch.h):
//   1. clear (the camera's clearFlags; Skybox draws RenderSettings::skybox())
//   2. OnPreRender of the camera object's components
//   3. opaque MeshRenderers (layers in the camera's cullingMask)
//   4. command buffers attached at CameraEvent::AfterForwardOpaque
//   5. particle systems (camera-facing squares, alpha blended)
//   6. the image is resolved, then every enabled component of the camera's
//      object gets OnRenderImage(source, destination) in component order;
//      those that answer true chain through two render textures
//   7. the result lands in the camera's targetTexture, or in the output
//      image ("the screen"); OnPostRender follows
// After the last camera the overlay hook draws over the output image (the UI
// canvas goes there); Present copies the output to the window, ReadFrame
// reads it back for screenshots.
//
// While it lives and is initialised, the renderer is the backend of
// Graphics::Blit, of RenderTexture::Create and of Camera::Render in the
// runtime that was current at Initialize (they are services of that runtime;
// one renderer per runtime). It must be shut down or destroyed before that
// runtime. Needs the GL context current (engine/platform/Window.h) for every
// call; headless runs never make one. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"

namespace engine {

class Camera;
class CameraPass;
class Material;
class MeshRenderer;
class RenderTexture;

namespace gl {
class FullScreenPass;
class GpuAssetCache;
class GpuMesh;
class PassTimings;
class ProgramBinaryCache;
class RenderTexture;
class ShaderLibrary;
class ShaderProgram;
struct ShaderSource;
class UniformSet;
}  // namespace gl

class ForwardRenderer {
 public:
  // `shaderDirectory`: the folder of *.glsl files; empty: the game's own
  // (assets/shaders of the source tree).
  explicit ForwardRenderer(std::string shaderDirectory = {});
  ~ForwardRenderer();
  ForwardRenderer(const ForwardRenderer&) = delete;
  ForwardRenderer& operator=(const ForwardRenderer&) = delete;

  // Scans the shaders, makes the GL objects and installs the backends.
  // Returns the empty text on success, else what failed (one line); a
  // failed Initialize leaves nothing installed. Shutdown undoes it (the
  // destructor calls it).
  std::string Initialize();
  void Shutdown();
  // Linked programs are kept in `folder` between runs (ProgramBinaryCache;
  // docs/program-cache.md) where the driver offers program binaries; empty
  // (the default): compiled at every start. Takes effect at Initialize.
  void SetProgramCacheFolder(std::filesystem::path folder) { programCacheFolder_ = std::move(folder); }
  // The cache in use since Initialize; null without one.
  gl::ProgramBinaryCache* programCache() { return programCache_.get(); }
  bool IsValid() const { return initialised_; }

  // Size of the output image in pixels (the window's drawable size); sizes
  // below 1 become 1. Also what Screen should say; the caller sets Screen.
  void SetOutputSize(int widthPx, int heightPx);
  int outputWidth() const { return outputWidth_; }
  int outputHeight() const { return outputHeight_; }

  // Samples per pixel of the cameras' images (1 = no multisampling); takes
  // effect from the next frame. Default 4. 0: follow the quality level
  // (QualitySettings::msaaSamples), as the game does.
  void SetMsaaSamples(int samples);
  // The samples in force.
  int msaaSamples() const;

  // Draws every camera (see the banner), then the overlay.
  void RenderFrame();
  // Draws one camera now, into its targetTexture or the output image
  // (Camera::Render lands here).
  void RenderCamera(Camera& camera);
  // Copies the output image to the window's framebuffer of the given
  // drawable size (scaled when it differs); nothing to copy while the window
  // is the output.
  void Present(int drawableWidth, int drawableHeight);
  // The output image drawn straight into the window's back buffer (the
  // default framebuffer) instead of a texture copied there by Present: a
  // full-screen copy less a frame. Only for a window whose drawable size is
  // the output size and that is shown (a hidden window's back buffer need
  // not keep its pixels on every driver): screenshots keep the texture.
  // ReadFrame and cameras drawing over the picture still work (they read a
  // copy taken when they ask). Off at start.
  void SetWindowIsOutput(bool on);
  bool windowIsOutput() const { return windowIsOutput_; }
  // The output image, RGBA8, top row first.
  std::vector<uint8_t> ReadFrame();
  // All of a render texture, RGBA8, top row first (made empty when it did
  // not exist yet).
  std::vector<uint8_t> ReadPixels(RenderTexture& texture);

  // Called after every camera with the output image bound (viewport all of
  // it); the UI canvas draws here. Empty: nothing.
  using OverlayHook = std::function<void(int widthPx, int heightPx)>;
  void SetOverlayHook(OverlayHook hook) { overlay_ = std::move(hook); }

  // Runs RenderFrame in `rt`'s render phase (after LateUpdate) until
  // Detach or the renderer's end.
  void AttachTo(Runtime& rt);
  void Detach();
  // When false, an attached renderer skips its frames (a screenshot run
  // draws only the frame it keeps). True at start.
  bool renderEveryFrame = true;

  struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;    // meshes, particle batches and command-buffer draws
    int imagePasses = 0;  // OnRenderImage calls that took part
    int commandBuffers = 0;
    int picturesKept = 0;  // cameras that kept their last picture (Camera::keepUnchangedPicture)
  };
  const FrameStats& lastFrameStats() const { return stats_; }

  // While set, every pass of the frame is timed into `timings` (each waits
  // for the driver before and after: for the bench and diagnostics, never
  // a normal frame; see gl/PassTimings.h). The caller owns it and closes
  // each frame (PassTimings::EndFrame). nullptr: off, as at start.
  void SetPassTimingsInternal(gl::PassTimings* timings) { timings_ = timings; }
  gl::PassTimings* passTimingsInternal() const { return timings_; }

  gl::ShaderLibrary& shaders() { return *shaders_; }
  // The GPU copies of meshes and textures; valid while IsValid(). Engine
  // only (the UI renderer shares it).
  gl::GpuAssetCache& gpuAssetsInternal() { return *assets_; }

 private:
  // The camera pass and the command-buffer player draw through the helpers
  // below and share the renderer's targets, caches and statistics.
  friend class CameraPass;
  friend class CommandBufferPlayer;

  void Blit(RenderTexture* source, RenderTexture* destination, Material* material, int pass);
  void Clear(RenderTexture* destination, const Color& color);
  // `samples`: a multisampled picture whose samples the pass reads itself
  // ("_MainTexSamples", with their count in "_MainTexSampleCount").
  void BlitTexture(unsigned sourceTexture, unsigned destinationFramebuffer, int width, int height, Material* material,
                   int pass, const gl::RenderTexture* samples = nullptr);
  bool DrawMesh(MeshRenderer& renderer, Material& material, int pass, const CameraPass& p, int targetWidth,
                int targetHeight);
  // Program and uniforms of `material` (its values over its shader's
  // defaults); nullptr when the shader is unknown or does not build.
  const gl::ShaderProgram* Prepare(const Material& material, gl::UniformSet& uniforms, bool& hasMainTexture,
                                   int pass = 0);
  // The switches of `source` (gl/ShaderSource.h) that this draw's values
  // leave nothing to do, as ShaderLibrary::Program takes them.
  unsigned SwitchesOff(const gl::ShaderSource& source, const gl::UniformSet& uniforms) const;
  void ApplyFrameUniforms(const gl::ShaderProgram& program, const CameraPass& p, int targetWidth, int targetHeight,
                          int pass) const;
  // The name a timed pass of the camera drawing now goes under: "camera: what".
  std::string PassName(const std::string& what) const;
  std::shared_ptr<RenderTexture> TemporaryTarget(int width, int height, int depthBits, int samples);

  std::string shaderDirectory_;
  std::filesystem::path programCacheFolder_;
  std::unique_ptr<gl::ProgramBinaryCache> programCache_;
  std::unique_ptr<gl::ShaderLibrary> shaders_;
  std::unique_ptr<gl::GpuAssetCache> assets_;
  std::unique_ptr<gl::FullScreenPass> fullScreen_;
  std::unique_ptr<gl::GpuMesh> particleMesh_;
  std::unique_ptr<gl::GpuMesh> lineMesh_;       // debug lines
  std::shared_ptr<RenderTexture> output_;       // "the screen"
  std::shared_ptr<RenderTexture> scene_;        // a camera's multisampled image
  std::shared_ptr<RenderTexture> ping_, pong_;  // image pass chain
  struct Temporary {
    std::shared_ptr<RenderTexture> texture;
    bool inUse = false;
    uint64_t lastFrame = 0;  // the frame it was last handed out in
  };
  uint64_t frameNumber_ = 0;
  std::vector<Temporary> temporaries_;
  // The pictures of cameras that keep theirs while nothing changed, by the
  // target holding each: what it shows (CameraPass::PictureKey) and the
  // target's draw stamp right after (anything drawn there since moves it on).
  struct KeptPicture {
    std::vector<uint64_t> key;
    uint64_t drawStamp = 0;
    uint64_t lastFrame = 0;
  };
  std::unordered_map<const gl::RenderTexture*, KeptPicture> kept_;
  std::unique_ptr<gl::UniformSet> globals_;  // SetGlobal* of command buffers
  CameraPass* current_ = nullptr;            // the camera drawing now
  OverlayHook overlay_;
  Runtime* attached_ = nullptr;
  Runtime* installedIn_ = nullptr;  // whose backends this renderer serves
  Runtime::HookId hook_ = 0;
  int outputWidth_ = 540, outputHeight_ = 960;
  int msaaSamples_ = 4;
  bool initialised_ = false;
  bool drewOnce_ = false;       // for the launch trace
  bool outputTouched_ = false;  // a camera has drawn into the output this frame
  bool windowIsOutput_ = false;
  FrameStats stats_;
  gl::PassTimings* timings_ = nullptr;
};

}  // namespace engine
