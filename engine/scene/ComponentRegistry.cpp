/*
 * Maps type names to factories that build components. The table is created on first use, so
 * registrations during static initialisation work in any order across source files. Registering a
 * name again replaces its factory.
 */
#include "engine/scene/ComponentRegistry.h"

#include "engine/scene/Component.h"

namespace engine {

std::map<std::string, ComponentRegistry::Factory>& ComponentRegistry::Table() {
  static std::map<std::string, Factory> table;
  return table;
}

bool ComponentRegistry::Register(const std::string& name, Factory factory) {
  Table()[name] = std::move(factory);
  // The constant result lets the macro register a type by initialising a variable.
  return true;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
  auto it = Table().find(name);
  if (it == Table().end()) return nullptr;
  return it->second();
}

bool ComponentRegistry::Has(const std::string& name) { return Table().count(name) > 0; }

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : Table()) out.push_back(k);
  return out;
}

}  // namespace engine
