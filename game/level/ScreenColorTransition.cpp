#include "game/level/ScreenColorTransition.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/Shader.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(ScreenColorTransition)

void ScreenColorTransition::VisitFields(FieldVisitor& v) {
  v.Field("shader", shader);
  v.Field("color", color);
  v.Field("fadeIn", fadeIn);
  v.Field("duration", duration);
}

void ScreenColorTransition::VisitOperations(OperationVisitor& v) {
  using Self = ScreenColorTransition;
  v.Operation("BeginFadeOut", static_cast<void (Self::*)()>(&Self::BeginFadeOut));
  v.Operation("BeginFadeOut", static_cast<void (Self::*)(float)>(&Self::BeginFadeOut));
  v.Operation("BeginFadeIn", static_cast<void (Self::*)()>(&Self::BeginFadeIn));
  v.Operation("BeginFadeIn", static_cast<void (Self::*)(float)>(&Self::BeginFadeIn));
}

void ScreenColorTransition::Awake() {
  if (!shader) {
    // Without its shader the fade cannot draw: say so once, then stay off
    // rather than blit nothing every frame.
    Log::Warning("ScreenColorTransition on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                 " has no shader (field `shader`); screen fades are switched off");
    set_enabled(false);
    return;
  }
  material = std::make_shared<Material>(shader);
  if (fadeIn) {
    alpha = 1;
    delta = -1.0f / duration;
  } else {
    alpha = 0;
    set_enabled(false);
  }
}

void ScreenColorTransition::Update() {
  float step = delta * Time::deltaTime();
  // A zero duration gives an infinite rate: the fade ends on this frame.
  if (std::isnan(step)) step = 0;
  alpha = Mathf::Clamp(alpha + step, 0.0f, 1.0f);
  if (alpha == 0.0f) set_enabled(false);
}

PostProcessLayer* ScreenColorTransition::LayerBefore() const {
  // Only a layer that runs before this pass may take the fade over: blending
  // last in its pass is then what this pass would do after it.
  for (Component* c : gameObject()->GetComponents<Component>()) {
    if (c == this) return nullptr;
    if (auto* layer = dynamic_cast<PostProcessLayer*>(c); layer && layer->isActiveAndEnabled()) return layer;
  }
  return nullptr;
}

bool ScreenColorTransition::WillRenderImage() const {
  return material && alpha > 0 && (alpha >= 1 || !LayerBefore());
}

void ScreenColorTransition::OnPreRender() {
  if (!material || alpha <= 0 || alpha >= 1) return;
  if (PostProcessLayer* layer = LayerBefore()) layer->SetFade(color, alpha);
}

bool ScreenColorTransition::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  // Uncovered, the picture goes on unchanged; fully covered, it is the plain
  // colour, which a clear gives without reading the picture; half covered,
  // the post-processing layer's pass may have blended it in already.
  if (!material || alpha <= 0) return false;
  if (alpha < 1)
    if (PostProcessLayer* layer = LayerBefore(); layer && layer->drawnFade()) return false;
  if (alpha >= 1) {
    Graphics::ClearRenderTarget(destination, Color(color.r, color.g, color.b, 1));
    return true;
  }
  material->SetColor("_Color", color);
  material->SetFloat("_Alpha", alpha);
  Graphics::Blit(source, destination, *material, 0);
  return true;
}
