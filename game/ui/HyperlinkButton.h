#pragma once
// HyperlinkButton: a button's click opens `url` in the browser. With
// activeOnlyIfParentVisible set, a link inside a faded-out text (its label,
// or the nearest ancestor's, at alpha 0) does not react. A button without an
// address opens nothing: the game has no web page of its own, and a made-up
// one would send the player nowhere.
#include <string>

#include "engine/scene/Component.h"

class HyperlinkButton : public engine::Component {
  QUINDLE_COMPONENT(HyperlinkButton)
 public:
  std::string url = kDefaultUrl;
  bool activeOnlyIfParentVisible = false;

  static constexpr const char* kDefaultUrl = "";

  virtual void OnClick();

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;

 private:
  bool IsButtonActive() const;
};
