#pragma once
// MeshTextGenerator: lays out a quote from text with a mesh font (an
// authoring step: build/quindle-quote runs it on a scene and saves the scene;
// the game itself never generates).
//
// GenerateQuoteInstance replaces every quote of the scene with a new object
// "QuoteInstance" (layer "PostProcessing") carrying a Quote and one hidden
// child per character: laid out in lines like text, each letter pushed to a
// random depth in zOffsetRange and stretched to a random depth scale, so the
// text reads only head-on through an orthographic camera. Draws from the
// shared random generator (seed it for a repeatable layout). Units: world
// units; letterRotation in Euler degrees.
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/quote/MeshFont.h"

namespace engine {
class Material;
}

class MeshTextGenerator : public engine::Component {
  QUINDLE_COMPONENT(MeshTextGenerator)
 public:
  std::shared_ptr<MeshFont> meshFont;
  std::shared_ptr<engine::Material> material;  // shared by every letter
  bool _DebugDraw = false;
  std::string text;  // a line feed starts a new line
  engine::Vector3 letterRotation{0};
  engine::Vector2 zOffsetRange{-5, 5};
  float bloomIntensity = 1;
  float bloomThreshold = 0.8f;
  bool generate = false;
  engine::Bounds _Bounds;  // of the generated letters

  void OnGenerateClicked() { GenerateQuoteInstance(); }
  void GenerateQuoteInstance();

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
};
