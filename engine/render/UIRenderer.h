#pragma once
// UIRenderer: draws the screen-space UI (engine/ui) over the forward
// renderer's output image. Part of the render module (see Renderer.h);
// docs/rendering.md says where it sits in the frame, docs/ui.md what the UI
// hands over.
//
// Once per frame it takes the whole UI as one flat list
// (Canvas::BuildDrawLists: canvases by sortingOrder, then hierarchy order),
// writes every quad into one dynamic vertex buffer and draws it in as few
// calls as the textures allow (consecutive quads of the same texture share a
// call), alpha blended, no depth test, with shader "Quindle/UI". Flat quads
// sample a 1x1 white texture, sprites their texture asset (loaded through
// AssetDatabase::Current(), GPU copy in the renderer's GpuAssetCache), text
// its font's glyph atlas (uploaded as a one-channel texture read as white
// with the coverage in alpha, again whenever its version() moves on).
//
// UI coordinates are Screen pixels (origin bottom left); the projection maps
// 0..Screen::width() x 0..Screen::height() onto the whole target, so with
// Screen set to the drawable size (as the app does) one UI pixel is one
// drawable pixel, also on a high-DPI display whose window size in points is
// smaller.
//
// Needs the GL context current for Draw and for its destruction; GL objects
// are made on the first Draw. Main thread only. The ForwardRenderer given to
// the constructor must outlive it.
#include <cstdint>
#include <memory>

namespace engine {

class ForwardRenderer;
struct UIDrawList;

class UIRenderer {
 public:
  explicit UIRenderer(ForwardRenderer& renderer);
  ~UIRenderer();  // uninstalls itself and frees its GL objects
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  // Makes Draw the renderer's overlay hook (after every camera and image
  // pass, so screenshots include the UI); Uninstall clears the hook again.
  void Install();
  void Uninstall();
  bool installed() const { return installed_; }

  // Draws the UI of every active canvas of the loaded scenes into the bound
  // framebuffer, whose viewport is widthPx x heightPx pixels.
  void Draw(int widthPx, int heightPx);
  // Draws a given list (tools, tests) the same way.
  void Draw(const UIDrawList& list, int widthPx, int heightPx);

  struct FrameStats {
    int quads = 0;            // quads drawn
    int drawCalls = 0;        // one per run of quads sharing a texture
    int atlasUploads = 0;     // glyph atlases uploaded (first use or new version)
    int missingTextures = 0;  // sprite quads drawn flat as their texture is missing
  };
  const FrameStats& lastFrameStats() const { return stats_; }

 private:
  struct Gpu;  // GL objects and texture caches

  ForwardRenderer& renderer_;
  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<UIDrawList> list_;  // reused every frame
  FrameStats stats_;
  bool installed_ = false;
};

}  // namespace engine
