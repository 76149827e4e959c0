#pragma once
// MaterialColorTweener: from its first frame, animates a single colour of
// the object's material (its own copy, or with applyToSharedMaterial the shared
// one, so every object using it changes) to endValue, once or endlessly.
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Ease.h"
#include "engine/core/LoopType.h"
#include "engine/scene/Component.h"

class MaterialColorTweener : public engine::Component {
  QUINDLE_COMPONENT(MaterialColorTweener)
 public:
  std::string propertyName = "_Color";
  engine::Color endValue = engine::Color::White();
  float duration = 1;
  float delay = 0;
  engine::Ease ease = engine::Ease::OutQuad;
  bool loop = false;
  engine::LoopType loopType = engine::LoopType::Yoyo;
  bool applyToSharedMaterial = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
};
