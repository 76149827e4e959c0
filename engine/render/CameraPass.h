#pragma once
// CameraPass: one camera's picture for the forward renderer, steps 1 to 6 of
// the banner of ForwardRenderer.h, and the state that the command-buffer
// player and the renderer's blits read while it draws. Engine only: made and
// run by ForwardRenderer::RenderCamera, on the main thread with the GL
// context current.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Camera;
class ForwardRenderer;
class RenderTexture;

class CameraPass {
 public:
  // Takes the camera's matrices and the output's size; draws nothing yet.
  CameraPass(ForwardRenderer& renderer, Camera& camera, RenderTexture& output);

  // OnWillRenderObject beside the drawn renderers, OnPreRender, clear (and sky), opaque meshes, the command buffers at
  // AfterForwardOpaque, particles, the image passes into `output`, then
  // OnPostRender. `scene` must be set.
  void Draw();

  // The GL state opaque meshes draw with: depth test and write, no blending,
  // back faces culled.
  static void UseOpaqueState();

  // True when the camera's picture is its clear colour alone: a solid-colour
  // clear with nothing of the scene, no command buffer and no debug line to
  // draw over it. Such a picture has no edges to smooth, so the renderer
  // gives it an image of one sample a pixel (a software driver spends more
  // on clearing and resolving four samples than on the rest of such a frame).
  bool DrawsOnlyItsClear() const;

  Camera* camera = nullptr;
  Matrix4x4 viewProjection{1.0f};
  Matrix4x4 inverseViewProjection{1.0f};
  Vector3 right{1, 0, 0}, up{0, 1, 0};                                       // the camera's world axes
  RenderTexture* output = nullptr;                                           // where the camera's picture lands
  std::shared_ptr<RenderTexture> scene;                                      // the multisampled image drawn into
  RenderTexture* target = nullptr;                                           // bound target of command buffers
  std::map<std::string, std::shared_ptr<RenderTexture>, std::less<>> named;  // command-buffer temporaries
  std::vector<std::shared_ptr<RenderTexture>> held;                          // temporaries to give back at the end
  int width = 1, height = 1;
  int samples = 0;  // samples a pixel of `scene` when the camera draws something

 private:
  // OnWillRenderObject of the components beside each renderer this camera draws.
  void NotifyWillRender();
  // For a camera with keepUnchangedPicture: true when its target still holds
  // the picture it would draw now (nothing to do); otherwise the key of the
  // picture about to be drawn is kept for RememberPicture.
  bool KeepsLastPicture();
  void RememberPicture();
  // What the picture depends on, in order: the view, the clear and sky, and
  // every drawn renderer's matrix, mesh and materials (pointers, versions,
  // values as bits). False when something drawn changes on its own terms.
  bool PictureKey(std::vector<uint64_t>& key) const;
  // The depth-tested lines (after the opaque scene) or the overlay ones (last).
  // Drawing limited to the camera's drawnRect (on) or not (off).
  void Scissor(bool on) const;
  void DrawDebugLines(bool overlay);
  void Clear();
  // The sky material over the whole image; false when there is none to draw.
  bool DrawSky();
  void DrawOpaque();
  void DrawParticles();
  void RunImagePasses();

  ForwardRenderer& renderer_;
  std::vector<uint64_t> key_;
  bool keyed_ = false;
};

}  // namespace engine
