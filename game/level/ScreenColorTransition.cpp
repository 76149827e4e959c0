#include "game/level/ScreenColorTransition.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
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
    RenderSettings::SetScreenCover(color, alpha);
  } else {
    alpha = 0;
    set_enabled(false);
  }
}

void ScreenColorTransition::Update() {
  float step = delta * Time::deltaTime();
  // A duration of 0 makes the step infinite; the clamp below then ends the
  // fade within this frame.
  if (std::isnan(step)) step = 0;
  alpha = Mathf::Clamp(alpha + step, 0.0f, 1.0f);
  // The UI (the HUD, the menus) fades with the image: the colour covers all.
  RenderSettings::SetScreenCover(color, alpha);
  if (alpha == 0.0f) set_enabled(false);
}

void ScreenColorTransition::OnDisable() {
  if (material) RenderSettings::SetScreenCover(color, 0);
}

// The fade is drawn over the finished frame, UI included, through the
// screen cover (RenderSettings) that Update keeps at `alpha`: a pass over
// the camera's image alone would leave the HUD standing on the colour.
bool ScreenColorTransition::WillRenderImage() const { return false; }

void ScreenColorTransition::OnPreRender() {}

bool ScreenColorTransition::OnRenderImage(RenderTexture*, RenderTexture*) { return false; }
