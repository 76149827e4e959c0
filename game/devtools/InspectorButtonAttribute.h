#pragma once
// InspectorButtonAttribute: marks a field of a component as a button of the
// scene editor that runs the named method (the authoring and logging
// operations the game keeps for development). It carries the method's name
// and the button's width in points; nothing at run time reads it.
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
