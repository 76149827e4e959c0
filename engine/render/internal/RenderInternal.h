#pragma once
// RenderInternal: what the forward renderer installs into the render
// module's facades (the blit backend, the camera-render handler) and the
// camera it is drawing. Tests install their own. Not for game code.
#include <utility>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"

namespace engine {

struct RenderInternal {
  // An empty backend restores the null one.
  static void SetGraphicsBackend(Graphics::Backend backend) { Graphics::SetBackend(std::move(backend)); }
  // Camera::current() from now on.
  static void SetCurrentCamera(Camera* cam) { Camera::SetCurrent(cam); }
  // What Camera::Render calls; nullptr removes it.
  static void SetCameraRenderHandler(Camera::RenderHandler handler) { Camera::SetRenderHandler(std::move(handler)); }
};

}  // namespace engine
