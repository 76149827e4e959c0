#pragma once
// PersistentCall: a call that a scene file binds to a UI control, such as a
// button's onClick or an event trigger's entry:
//
//   "onClick": [ { "target": {"ref": "#settings"}, "component": "MenuSettingsController",
//                  "method": "ShowMenu" },
//                { "target": {"ref": "#links"}, "component": "OpenHyperlink",
//                  "method": "OpenURL", "argument": "https://example.org" },
//                { "target": {"ref": "#block"}, "component": "PaintableObject",
//                  "method": "Paint", "argument": "#E07050" } ]
//
// `target` names an object of the same file, `component` the type of one of
// its components, `method` one of that component's operations (its
// VisitOperations table, Operations.h), and `argument` the fixed argument
// when the operation takes one. The scene loader resolves the call when the
// file is loaded and writes one error line naming the file and the place when
// the object, the component, the operation or the argument does not fit; the
// control then goes without that call. Resolved calls hold their component
// through a weak handle: a call to a destroyed component does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Object.h"

namespace engine {

class Asset;
class Component;
class FieldVisitor;
class GameObject;

struct PersistentCall {
  enum class Argument { None, Bool, Int, Float, String, Asset, Color };

  Handle<GameObject> target;
  std::string component;
  std::string method;
  // The fixed argument, kept for the scene writer; set when the call is bound.
  Argument argumentKind = Argument::None;
  bool boolArgument = false;
  int32_t intArgument = 0;
  float floatArgument = 0;
  std::string stringArgument;
  std::shared_ptr<Asset> assetArgument;
  Color colorArgument;

  // Set when the call was resolved; empty when it was refused.
  std::function<void()> bound;

  bool IsBound() const { return static_cast<bool>(bound); }
  void Invoke() const {
    if (bound) bound();
  }
  // Resolves the call against `component`'s operation table, for calls made
  // in code. False, with `error` set, when there is no such operation, or it
  // wants an argument (code-made calls carry none).
  bool BindTo(Component& c, const std::string& methodName, std::string* error = nullptr);

  // The record as the scene writer writes it (the loader reads calls itself).
  void VisitFields(FieldVisitor& v);
};

}  // namespace engine
