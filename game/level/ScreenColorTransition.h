#pragma once
// ScreenColorTransition: hides scene changes behind a full-screen colour. It
// sits on the camera's object and blends the whole frame, the UI included,
// towards `color` by `alpha` (RenderSettings' screen cover, drawn after the
// UI). `delta` moves alpha each frame: positive fades out (towards the
// colour), negative fades back in. Disabled whenever the screen is
// uncovered, so the fade costs nothing then.
#include <memory>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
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
  void OnDisable() override;
  void OnPreRender() override;
  bool OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  // Never: the fade is not a pass over the camera's image (see the banner).
  bool WillRenderImage() const override;

 private:
  void Begin(float rate) {
    delta = rate;
    set_enabled(true);
  }
};
