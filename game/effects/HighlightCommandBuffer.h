#pragma once
// HighlightCommandBuffer: outlines objects on screen with a soft glow of a
// flat colour. Every frame it records, for the main camera, the commands that
// paint each highlighted object in one solid colour into a hidden map and blur
// that map into the glow map; HighlightImageEffect (added to the camera on the
// first frame) lays the glow over the finished picture.
//
// ShowDissolveEffect adds a batch of objects for 1.5 s (real time) and fades
// the glow in and out within the first second; batches overlap freely.
// Lifecycle: see Component.h. Main thread only.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class CommandBuffer;
class Material;
class Renderer;
class RenderTexture;
}  // namespace engine
class HighlightImageEffect;

class HighlightCommandBuffer : public engine::Component {
  QUINDLE_COMPONENT(HighlightCommandBuffer)
 public:
  // One highlighted object.
  struct Item {
    engine::Handle<engine::Renderer> renderer;
    engine::Color color;
    std::shared_ptr<engine::Material> material;  // own copy of the highlight material, "_Color" = color
    bool operator==(const Item& o) const {
      return renderer == o.renderer && color == o.color && material == o.material;
    }
  };

  // ---- editor-set ----------------------------------------------------------
  // The highlight material as authored; the image effect gets one copy of
  // it, and every highlighted object another.
  std::shared_ptr<engine::Material> highlightFullscreenMaterial;
  // Blur passes 1 and 2 (the blur, spread by "_Parameter") and 6 (pass 2
  // with the objects themselves masked out by "_SecondaryTex", the object
  // map, so that the glow rings them).
  std::shared_ptr<engine::Material> blurMaterial;
  // Divisor of the screen size for every map; the quality level may ask for
  // a larger one (QualitySettings::effectDownscale), which then counts.
  int32_t downscale = 1;
  int EffectiveDownscale() const;

  // ---- state ------------------------------------------------------------------
  std::shared_ptr<engine::RenderTexture> hightlightMap;  // the glow map the image effect shows
  std::shared_ptr<engine::RenderTexture> objectMap;      // the objects in flat colour
  engine::Handle<engine::Camera> camera_;
  std::vector<Item> items_;
  std::shared_ptr<engine::CommandBuffer> commandBuffer_;
  engine::Handle<HighlightImageEffect> imageEffect_;

  // Highlights `renderers` for 1.5 s: each in the complementary hue of the
  // first one's colour, or all in grey 0.6 with `overrideColor`. Returns the
  // effect's duration in seconds: 0 for an empty list (nothing happens), else 1.5.
  float ShowDissolveEffect(const std::vector<engine::Renderer*>& renderers, bool overrideColor);

  // The colour a batch is drawn in, from its first renderer's "_Color".
  static engine::Color HighlightColorFor(const engine::Color& firstColor, bool overrideColor);

  // Seconds a batch stays in items_.
  static constexpr float kBatchLifetime = 1.5f;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  void RebuildCommands();
  bool started_ = false;
};
