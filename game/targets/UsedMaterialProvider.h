#pragma once
#include <memory>

#include "engine/scene/Component.h"

namespace engine {
class Material;
}

// The level's used material: the colour of a terminal removal's receivers.
class UsedMaterialProvider : public engine::Component {
  QUINDLE_COMPONENT(UsedMaterialProvider)
 public:
  std::shared_ptr<engine::Material> usedMaterial;
  void VisitFields(engine::FieldVisitor& v) override;
};
