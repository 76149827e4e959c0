#pragma once
// The operation table: the public operations of a component that a scene
// file may bind a UI control to (a button's onClick, an event trigger's
// entries; see PersistentCall.h). A component names them once, beside its
// field table:
//
//   void MenuSettingsController::VisitOperations(OperationVisitor& v) {
//     v.Operation("ShowMenu", &MenuSettingsController::ShowMenu);
//     v.Operation("ToggleSound", &MenuSettingsController::ToggleSound);
//   }
//   void OpenHyperlink::VisitOperations(OperationVisitor& v) {
//     v.Operation("OpenURL", &OpenHyperlink::OpenURL);  // one fixed argument
//   }
//
// An operation takes no argument or one fixed argument, written in the file
// beside the call: bool, int32_t, float, std::string, Color (by value or
// const reference; a colour is written as a colour field is, "#RRGGBB",
// "#RRGGBBAA" or [r, g, b, a]) or a std::shared_ptr to an asset type (a clip,
// a material).
// Names may repeat with different arities (BeginFadeOut() and
// BeginFadeOut(float)); the file's call picks by whether it gives an
// argument. The scene loader resolves every call against this table when the
// file is loaded, so a misspelt operation is one error line at load time,
// never a silent dead button.
//
// Operations that touch what belongs to the player rather than to the room
// (the saved progress, the settings, web links, purchases) are declared with
// MenuOperation instead: only the game's own menu scenes (SceneLoader's
// DeclareMenuScene) may bind them. A level file, a scene opened by path or a
// template placed at run time that binds one gets an error line naming the
// binding, and the control goes without that call.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/scene/Field.h"
#include "engine/core/Object.h"
#include "engine/scene/PersistentCall.h"

namespace engine {

class Asset;
class Component;

// One operation of a table, type-erased.
struct OperationEntry {
  const char* name = "";
  bool takesArgument = false;
  // What the argument is, for messages: "true or false", "an integer", "a
  // number", "text", "a colour", "an asset".
  const char* argumentKind = "";
  // Only the game's own menu scenes may bind it (see MenuOperation).
  bool menuOnly = false;
  // Reads the fixed argument (the member "argument" of `reader`, when the
  // operation takes one), keeps it in `call` for the scene writer, and
  // returns the call bound to `self` through a weak handle: once `self` is
  // destroyed the call does nothing. The caller drops the result when the
  // reader reported an error.
  std::function<std::function<void()>(Component& self, FieldVisitor& reader, PersistentCall& call)> bind;
};

class OperationVisitor {
 public:
  virtual ~OperationVisitor() = default;
  virtual void Visit(const OperationEntry& entry) = 0;

  template <class C, class R>
  void Operation(const char* name, R (C::*fn)()) {
    Visit(Entry(name, fn));
  }
  template <class C, class R, class A>
  void Operation(const char* name, R (C::*fn)(A)) {
    Visit(Entry(name, fn));
  }
  // The same for an operation only the menu scenes may bind.
  template <class C, class R>
  void MenuOperation(const char* name, R (C::*fn)()) {
    OperationEntry e = Entry(name, fn);
    e.menuOnly = true;
    Visit(e);
  }
  template <class C, class R, class A>
  void MenuOperation(const char* name, R (C::*fn)(A)) {
    OperationEntry e = Entry(name, fn);
    e.menuOnly = true;
    Visit(e);
  }

 private:
  template <class C, class R>
  static OperationEntry Entry(const char* name, R (C::*fn)());
  template <class C, class R, class A>
  static OperationEntry Entry(const char* name, R (C::*fn)(A));
};

namespace operation_detail {

template <class T>
constexpr const char* KindName() {
  if constexpr (std::is_same_v<T, bool>) return "true or false";
  else if constexpr (std::is_same_v<T, int32_t>) return "an integer";
  else if constexpr (std::is_same_v<T, float>) return "a number";
  else if constexpr (std::is_same_v<T, std::string>) return "text";
  else if constexpr (std::is_same_v<T, Color>) return "a colour";
  else if constexpr (IsSharedPtr<T>::value) return "an asset";
  else static_assert(sizeof(T) == 0, "an operation's argument is bool, int32_t, float, std::string, Color or an asset");
}

// Keeps the argument where the scene writer finds it again.
template <class T>
void Keep(PersistentCall& call, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    call.argumentKind = PersistentCall::Argument::Bool;
    call.boolArgument = value;
  } else if constexpr (std::is_same_v<T, int32_t>) {
    call.argumentKind = PersistentCall::Argument::Int;
    call.intArgument = value;
  } else if constexpr (std::is_same_v<T, float>) {
    call.argumentKind = PersistentCall::Argument::Float;
    call.floatArgument = value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    call.argumentKind = PersistentCall::Argument::String;
    call.stringArgument = value;
  } else if constexpr (std::is_same_v<T, Color>) {
    call.argumentKind = PersistentCall::Argument::Color;
    call.colorArgument = value;
  } else {
    call.argumentKind = PersistentCall::Argument::Asset;
    call.assetArgument = std::static_pointer_cast<Asset>(value);
  }
}

}  // namespace operation_detail

template <class C, class R>
OperationEntry OperationVisitor::Entry(const char* name, R (C::*fn)()) {
  OperationEntry e;
  e.name = name;
  e.bind = [fn](Component& self, FieldVisitor&, PersistentCall& call) -> std::function<void()> {
    call.argumentKind = PersistentCall::Argument::None;
    Handle<C> h(static_cast<C*>(&self));
    return [h, fn] {
      if (C* c = h.Get()) (c->*fn)();
    };
  };
  return e;
}

template <class C, class R, class A>
OperationEntry OperationVisitor::Entry(const char* name, R (C::*fn)(A)) {
  using T = std::remove_cvref_t<A>;
  OperationEntry e;
  e.name = name;
  e.takesArgument = true;
  e.argumentKind = operation_detail::KindName<T>();
  e.bind = [fn](Component& self, FieldVisitor& reader, PersistentCall& call) -> std::function<void()> {
    T value{};
    reader.Field("argument", value);
    operation_detail::Keep(call, value);
    Handle<C> h(static_cast<C*>(&self));
    return [h, fn, value] {
      if (C* c = h.Get()) (c->*fn)(value);
    };
  };
  return e;
}

}  // namespace engine

namespace engine {

// The entries of `c`'s table named `name`, in table order.
std::vector<OperationEntry> FindOperations(Component& c, const std::string& name);
// Every operation name of `c`'s table, in table order, once each.
std::vector<std::string> OperationNames(Component& c);

}  // namespace engine
