#pragma once
// OpenHyperlink: opens the web address a button's call gives it.
#include <string>

#include "engine/scene/Component.h"

class OpenHyperlink : public engine::Component {
  QUINDLE_COMPONENT(OpenHyperlink)
 public:
  virtual void OpenURL(const std::string& url);
  void VisitOperations(engine::OperationVisitor& v) override;
};
