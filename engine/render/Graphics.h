#pragma once
// Graphics: drawing calls that components make from their rendering hooks
// (full-screen passes, mostly). The renderer in use installs the backend; with
// the null renderer of headless runs the calls do nothing, so game code calls
// them the same way in both.
#include <functional>

#include "engine/core/Color.h"

namespace engine {

class Material;
class RenderTexture;

class Graphics {
 public:
  // Draws `source` through `material` (pass `pass` of its shader) over the
  // whole of `destination` (nullptr: the screen). Main thread, inside a
  // camera's rendering.
  static void Blit(RenderTexture* source, RenderTexture* destination, Material& material, int pass = 0);
  // Copies `source` into `destination` unchanged.
  static void Blit(RenderTexture* source, RenderTexture* destination);
  // Fills all of `destination` (nullptr: the screen) with `color`: what a
  // full-screen pass of one plain colour gives, without reading a picture.
  static void ClearRenderTarget(RenderTexture* destination, const Color& color);

  // While set, cameras draw with the back-face winding turned over: for
  // cameras whose view is mirrored (a reflection matrix). Main thread.
  static void SetInvertCulling(bool invert);
  static bool invertCulling();

  struct Backend {
    std::function<void(RenderTexture*, RenderTexture*, Material*, int)> blit;
    std::function<void(RenderTexture*, const Color&)> clear;
  };

 private:
  friend struct RenderInternal;  // engine/render/internal/RenderInternal.h
  static void SetBackend(Backend backend);
};

}  // namespace engine
