#pragma once
// SceneField: a scene reference held inline by scene-changing components. It
// converts to the scene's name, which is what the scene loader takes.
#include <string>

#include "engine/scene/Field.h"

class SceneField {
 public:
  // The scene asset chosen in the editor; kept for the stored form only.
  std::string m_SceneAsset;
  // The scene's name; "" until one is chosen.
  std::string m_SceneName;

  const std::string& SceneName() const { return m_SceneName; }
  operator const std::string&() const { return m_SceneName; }

  void VisitFields(engine::FieldVisitor& v) {
    v.Field("m_SceneAsset", m_SceneAsset);
    v.Field("m_SceneName", m_SceneName);
  }
};
