#pragma once
// InspectorButtonAttribute: editor metadata. When we tweak a level by hand it
// is handy to fire a component's method from a button; this records which
// method (`MethodName`) and how wide to draw that button, in points.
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
