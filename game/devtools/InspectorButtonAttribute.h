#pragma once
// InspectorButtonAttribute: tags a component field that an editing tool
// would show as a clickable button calling `MethodName` on the component.
// Only the name and the width (points) are stored here; the game never
// looks at them while it runs.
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
