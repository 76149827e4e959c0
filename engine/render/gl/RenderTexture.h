#pragma once
// RenderTexture: an offscreen target with an RGBA8 colour texture and a
// 24-bit depth buffer, optionally multisampled. See GlError.h for the GL
// layer's banner.
//
// With samples > 1 drawing goes into multisampled buffers and Resolve()
// averages them into the colour texture; with samples 1 the colour texture
// is drawn into directly and Resolve() does nothing. Colours are stored as
// written (linear RGBA8, no sRGB encoding).
#include <cstdint>

namespace engine::gl {

class RenderTexture {
 public:
  RenderTexture() = default;
  ~RenderTexture();
  RenderTexture(RenderTexture&& other) noexcept;
  RenderTexture& operator=(RenderTexture&& other) noexcept;
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  // Sizes in pixels. `samples` is clamped to 1..GL_MAX_SAMPLES. Returns false
  // (with a warning naming the framebuffer status) when the driver refuses;
  // nothing is left allocated then.
  bool Create(int width, int height, int samples = 1, bool withDepth = true);
  // The window's back buffer (the default framebuffer) as a target of the
  // window's drawable size, one sample, no depth: what is drawn there is
  // what the next buffer swap shows, with no copy in between. Reading it as
  // a texture (ColorTexture after Resolve, or a readback) copies it into a
  // texture of its own first.
  bool CreateWindowTarget(int width, int height);
  bool IsWindow() const { return window_; }
  // Re-creates with the same sample count and depth choice when the size
  // differs; the contents are lost.
  bool Resize(int width, int height);
  void Destroy();
  bool IsValid() const { return drawFramebuffer_ != 0 || window_; }

  // Binds the target for drawing and sets the viewport to all of it.
  void Bind() const;
  // Multisampled targets: copies the samples into the colour texture (the
  // window's target: the back buffer into its texture).
  void Resolve() const;
  // Binds the default framebuffer (the window) with a viewport of the given
  // pixel size.
  static void BindDefault(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }
  // The resolved colour texture (valid after Resolve() when multisampled).
  unsigned ColorTexture() const { return colorTexture_; }
  // Multisampled targets: the samples as a GL_TEXTURE_2D_MULTISAMPLE, for a
  // shader that reads them itself (texelFetch on a sampler2DMS); 0 otherwise,
  // and always 0 in ES, which keeps samples in a renderbuffer.
  unsigned SampleTexture() const { return samples_ > 1 ? colorSamples_ : 0; }
  // Framebuffer to draw into, and the one holding the resolved colours.
  // The framebuffer drawn into; asking for it counts as drawing (the next
  // Resolve copies the samples again).
  unsigned DrawFramebuffer() const {
    MarkDrawn();
    return drawFramebuffer_;
  }
  // Grows whenever the target is made or bound for drawing, from one counter
  // shared by every target: the same value later means nothing drew into it
  // in between.
  uint64_t DrawStamp() const { return drawStamp_; }
  unsigned ResolvedFramebuffer() const { return resolveFramebuffer_ != 0 ? resolveFramebuffer_ : drawFramebuffer_; }

 private:
  int width_ = 0, height_ = 0, samples_ = 1;
  bool withDepth_ = true;
  bool window_ = false;
  unsigned drawFramebuffer_ = 0, resolveFramebuffer_ = 0;
  // Drawn since the last Resolve: a picture sampled twice (bloom reads the
  // scene in its first and last pass) is resolved once.
  mutable bool stale_ = true;
  mutable uint64_t drawStamp_ = 0;
  void MarkDrawn() const;
  // The colour samples: a multisampled texture, or (ES) a renderbuffer.
  unsigned colorTexture_ = 0, colorSamples_ = 0, colorSamplesBuffer_ = 0, depthBuffer_ = 0;
};

}  // namespace engine::gl
