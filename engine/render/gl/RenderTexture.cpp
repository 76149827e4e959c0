/*
 * Owns the GL objects of a render target and tracks whether its resolved colours lag behind the
 * drawn ones. Create makes one framebuffer around the colour texture, or with several samples a
 * second one to resolve into; a window target draws to framebuffer 0 and keeps the made one for
 * resolving. Bind and DrawFramebuffer mark the target stale, and Resolve copies only when it is
 * stale and has a resolve framebuffer. Create and a Resolve that copies leave framebuffer 0 bound,
 * so Bind is needed again before more drawing.
 */
#include "engine/render/gl/RenderTexture.h"

#include "engine/render/gl/GlApi.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine::gl {

namespace {

std::string StatusName(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "missing attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "unsupported format";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "incomplete multisample";
    default: return "status " + std::to_string(status);
  }
}

// Raised before it is used, so the first stamp is 1 and 0 belongs to a target that was never
// marked.
uint64_t g_drawCounter = 0;

}  // namespace

void RenderTexture::MarkDrawn() const {
  stale_ = true;
  drawStamp_ = ++g_drawCounter;
}

RenderTexture::~RenderTexture() { Destroy(); }

// The members start at their defaults, with every GL name 0, so the Destroy inside the assignment
// deletes nothing.
RenderTexture::RenderTexture(RenderTexture&& other) noexcept { *this = std::move(other); }

RenderTexture& RenderTexture::operator=(RenderTexture&& other) noexcept {
  if (this != &other) {
    // Frees this target's own objects before their names are overwritten. The exchanges then zero
    // the names in `other`, so that one object is not deleted by two destructors.
    Destroy();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    samples_ = std::exchange(other.samples_, 1);
    withDepth_ = other.withDepth_;
    window_ = std::exchange(other.window_, false);
    drawFramebuffer_ = std::exchange(other.drawFramebuffer_, 0);
    resolveFramebuffer_ = std::exchange(other.resolveFramebuffer_, 0);
    colorTexture_ = std::exchange(other.colorTexture_, 0);
    colorSamples_ = std::exchange(other.colorSamples_, 0);
    colorSamplesBuffer_ = std::exchange(other.colorSamplesBuffer_, 0);
    depthBuffer_ = std::exchange(other.depthBuffer_, 0);
    stale_ = other.stale_;
    drawStamp_ = other.drawStamp_;
    // The source has lost its picture, so a stamp remembered for it must no longer match.
    other.MarkDrawn();
  }
  return *this;
}

bool RenderTexture::Create(int width, int height, int samples, bool withDepth) {
  // The old target goes first, so a Create that fails leaves an invalid target, not the previous
  // one.
  Destroy();
  MarkDrawn();
  if (width <= 0 || height <= 0) {
    Log::Warning("RenderTexture: Create: size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is empty; nothing made.");
    return false;
  }
  // The colour samples live in a texture, the depth samples in a
  // renderbuffer: both limits hold.
  GLint maxSamples = 1, maxTextureSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
#if defined(QUINDLE_GLES)
  maxTextureSamples = maxSamples;  // both kinds of samples live in renderbuffers
#else
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &maxTextureSamples);
#endif
  // Asking for 16 with limits 8 and 4 gives 4; 0 or less gives 1. The inner max keeps the upper
  // bound from falling below 1, which std::clamp does not allow.
  samples = std::clamp(samples, 1, std::max(1, static_cast<int>(std::min(maxSamples, maxTextureSamples))));

  // The colour texture: drawn into directly, or the resolve target.
  glGenTextures(1, &colorTexture_);
  glBindTexture(GL_TEXTURE_2D, colorTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has no mipmaps, and GL's default minifying filter expects them: without this line
  // it would be incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenFramebuffers(1, &drawFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  if (samples > 1 && !kShadersReadSamples) {
    // ES: the samples in a renderbuffer, read only through Resolve.
#if defined(QUINDLE_GLES)
    glGenRenderbuffers(1, &colorSamplesBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorSamplesBuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorSamplesBuffer_);
#endif
  } else if (samples > 1) {
#if !defined(QUINDLE_GLES)
    // A texture rather than a renderbuffer, so that a shader can read the
    // samples themselves (SampleTexture) instead of a resolved copy.
    glGenTextures(1, &colorSamples_);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colorSamples_);
    // GL_TRUE asks for fixed sample locations, which GL requires when a multisampled texture
    // shares a framebuffer with a renderbuffer, as it does here with depth.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, width, height, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, colorSamples_, 0);
#endif
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
  }
  if (withDepth) {
    glGenRenderbuffers(1, &depthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    // The depth buffer needs the same sample count as the colour, or the framebuffer is
    // incomplete.
    if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Made only once the drawing framebuffer is complete. Status is then overwritten with the second
  // check, so the one test below covers both framebuffers.
  if (status == GL_FRAMEBUFFER_COMPLETE && samples > 1) {
    glGenFramebuffers(1, &resolveFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Warning("RenderTexture: Create: " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                 std::to_string(samples) + " sample(s) refused by the driver (" + StatusName(status) + ").");
    Destroy();
    return false;
  }
  // Recorded only on success. After a failure the size is 0, while samples_ and withDepth_ keep
  // their earlier values.
  width_ = width;
  height_ = height;
  samples_ = samples;
  withDepth_ = withDepth;
  return true;
}

bool RenderTexture::CreateWindowTarget(int width, int height) {
  // A plain target made the usual way serves as the texture copies are read
  // from; drawing goes to framebuffer 0.
  if (!Create(width, height, 1, false)) return false;
  // The framebuffer around the colour texture becomes the resolve target and the drawing name
  // becomes 0, the window. Resolve then copies the back buffer into the texture with no special
  // case.
  resolveFramebuffer_ = std::exchange(drawFramebuffer_, 0);
  window_ = true;
  return true;
}

bool RenderTexture::Resize(int width, int height) {
  if (IsValid() && width == width_ && height == height_) return true;
  // window_ has to be read before either call, since the Destroy within them clears it.
  return window_ ? CreateWindowTarget(width, height) : Create(width, height, samples_, withDepth_);
}

// With all names 0 this makes no GL call, so it can run twice, and an empty target can be
// destroyed without a context.
void RenderTexture::Destroy() {
  if (drawFramebuffer_ != 0) glDeleteFramebuffers(1, &drawFramebuffer_);
  if (resolveFramebuffer_ != 0) glDeleteFramebuffers(1, &resolveFramebuffer_);
  if (colorTexture_ != 0) glDeleteTextures(1, &colorTexture_);
  if (colorSamples_ != 0) glDeleteTextures(1, &colorSamples_);
  if (colorSamplesBuffer_ != 0) glDeleteRenderbuffers(1, &colorSamplesBuffer_);
  if (depthBuffer_ != 0) glDeleteRenderbuffers(1, &depthBuffer_);
  drawFramebuffer_ = resolveFramebuffer_ = colorTexture_ = colorSamples_ = colorSamplesBuffer_ = depthBuffer_ = 0;
  width_ = height_ = 0;
  window_ = false;
  MarkDrawn();
}

void RenderTexture::Bind() const {
  MarkDrawn();
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  glViewport(0, 0, width_, height_);
}

void RenderTexture::Resolve() const {
  // With one sample there is no resolve framebuffer, as the drawing already went into the texture.
  if (resolveFramebuffer_ == 0 || !stale_) return;
  stale_ = false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
  // Source and destination rectangles are equal, as GL demands when the source is multisampled.
  // Only colour is copied; depth stays behind.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTexture::BindDefault(int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
}

}  // namespace engine::gl
