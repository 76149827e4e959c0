#pragma once
// ScreenColorTransition: hides scene changes behind a full-screen colour. It
// sits on the camera's object; after the camera has rendered, it blends the
// image towards `color` by `alpha`. `delta` moves alpha each frame: positive
// fades out (towards the colour), negative fades back in. Disabled whenever
// the screen is uncovered, so the pass costs nothing then.
#include <memory>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
class PostProcessLayer;
class Shader;
}  // namespace engine

class ScreenColorTransition : public engine::Component {
  QUINDLE_COMPONENT(ScreenColorTransition)
 public:
  std::shared_ptr<engine::Shader> shader;
  engine::Color color = engine::Color::Black();
  bool fadeIn = false;
  float duration = 1;
  std::shared_ptr<engine::Material> material;
  float alpha = 0;
  float delta = 0;

  void BeginFadeOut() { Begin(1.0f / duration); }
  void BeginFadeOut(float d) { Begin(1.0f / d); }
  void BeginFadeOut(float time, const engine::Color& c) {
    color = c;
    Begin(1.0f / time);
  }
  void BeginFadeIn() { Begin(-1.0f / duration); }
  void BeginFadeIn(float d) { Begin(-1.0f / d); }
  void BeginFadeIn(float time, const engine::Color& c) {
    color = c;
    Begin(-1.0f / time);
  }

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnPreRender() override;
  bool OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  // Covered at all, and not half covered behind a layer that takes the fade.
  bool WillRenderImage() const override;

 private:
  // The camera's post-processing layer when it runs before this pass.
  engine::PostProcessLayer* LayerBefore() const;
  void Begin(float rate) {
    delta = rate;
    set_enabled(true);
  }
};
