#pragma once
// InspectorButtonAttribute: a label for developer tooling. A component may
// keep one beside an operation it wants offered as a button; `MethodName`
// names the operation and the width sizes the button, in points. Gameplay
// code has no use for it.
#include <string>

class InspectorButtonAttribute {
 public:
  static constexpr float kDefaultButtonWidth = 80;

  explicit InspectorButtonAttribute(std::string methodName) : MethodName(std::move(methodName)) {}

  std::string MethodName;
  float ButtonWidth() const { return _buttonWidth; }
  void SetButtonWidth(float width) { _buttonWidth = width; }

 private:
  float _buttonWidth = kDefaultButtonWidth;
};
