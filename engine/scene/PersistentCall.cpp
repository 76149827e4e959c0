/*
 * Finds a component's operations by name and binds one of them to a call made in code.
 * OperationCollector walks a component's VisitOperations table and copies out the entries wanted;
 * FindOperations and OperationNames read the table through it, and BindTo goes through
 * FindOperations. A successful BindTo leaves its result in bound, which Invoke runs, while
 * VisitFields hands the call's stored parts to a field visitor.
 */
#include "engine/scene/PersistentCall.h"

#include <algorithm>

#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/Field.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"

namespace engine {

namespace {

class OperationCollector final : public OperationVisitor {
 public:
  explicit OperationCollector(const std::string* name) : name_(name) {}
  void Visit(const OperationEntry& e) override {
    // A null name takes the whole table. Entries are copied, so they can be used after the visit
    // ends.
    if (!name_ || *name_ == e.name) entries.push_back(e);
  }
  std::vector<OperationEntry> entries;

 private:
  const std::string* name_;
};

// Takes no members: a code-made call has no argument to read.
class NoArgument final : public FieldVisitor {
 public:
  void Visit(const char*, bool&) override {}
  void Visit(const char*, int32_t&) override {}
  void Visit(const char*, float&) override {}
  void Visit(const char*, std::string&) override {}
  void Visit(const char*, Vector2&) override {}
  void Visit(const char*, Vector3&) override {}
  void Visit(const char*, Vector4&) override {}
  void Visit(const char*, Quaternion&) override {}
  void Visit(const char*, Color&) override {}
  void Visit(const char*, Color32&) override {}
  void VisitEnum(const char*, int32_t&, const EnumInfo&) override {}
  void VisitObjectRef(const char*, ObjectRefSlot&) override {}
  void VisitAssetRef(const char*, AssetRefSlot&) override {}
  void VisitArray(const char*, ArraySlot&) override {}
  void VisitRecord(const char*, RecordSlot&) override {}
};

}  // namespace

// Gives every entry of that name, since one name may stand for several operations; an unknown name
// gives an empty list.
std::vector<OperationEntry> FindOperations(Component& c, const std::string& name) {
  OperationCollector collect(&name);
  c.VisitOperations(collect);
  // entries is a member, not a local variable, so a plain return would copy it.
  return std::move(collect.entries);
}

std::vector<std::string> OperationNames(Component& c) {
  OperationCollector collect(nullptr);
  c.VisitOperations(collect);
  std::vector<std::string> names;
  for (const OperationEntry& e : collect.entries)
    if (std::find(names.begin(), names.end(), e.name) == names.end()) names.emplace_back(e.name);
  return names;
}

void FieldVisitor::VisitCall(const char* name, PersistentCall& call) {
  RecordRefSlot<PersistentCall> slot(call);
  VisitRecord(name, slot);
}

void PersistentCall::VisitFields(FieldVisitor& v) {
  v.Field("target", target);
  v.Field("component", component);
  v.Field("method", method);
  // Each kind goes out under the same key, so at most one value is offered; with None the key is
  // left out.
  switch (argumentKind) {
    case Argument::None: break;
    case Argument::Bool: v.Field("argument", boolArgument); break;
    case Argument::Int: v.Field("argument", intArgument); break;
    case Argument::Float: v.Field("argument", floatArgument); break;
    case Argument::String: v.Field("argument", stringArgument); break;
    case Argument::Asset: v.Field("argument", assetArgument); break;
    case Argument::Color: v.Field("argument", colorArgument); break;
  }
}

bool PersistentCall::BindTo(Component& c, const std::string& methodName, std::string* error) {
  // Cleared first, so a failed rebind leaves no earlier call to run, though the three names below
  // already hold the new values.
  bound = nullptr;
  target = c.gameObject();
  component = c.TypeName();
  method = methodName;
  for (const OperationEntry& e : FindOperations(c, methodName)) {
    // Passing over an entry with an argument lets a later one of the same name without an argument
    // still match.
    if (e.takesArgument) continue;
    NoArgument none;
    bound = e.bind(c, none, *this);
    return true;
  }
  if (error) *error = component + " has no operation " + methodName + " without arguments";
  return false;
}

}  // namespace engine
