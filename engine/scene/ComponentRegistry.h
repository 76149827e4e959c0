#pragma once
// ComponentRegistry: component types by the names the scene files use.
// Register a type once, in its source file:
//   QUINDLE_REGISTER_COMPONENT(RemovalTarget)
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static bool Register(const std::string& name, Factory factory);
  // nullptr when the name is unknown.
  static std::unique_ptr<Component> Create(const std::string& name);
  static bool Has(const std::string& name);
  static std::vector<std::string> Names();

 private:
  static std::map<std::string, Factory>& Table();
};

}  // namespace engine

#define QUINDLE_REGISTER_COMPONENT_NAMED(Type, Name)                                                                \
  namespace {                                                                                                       \
  [[maybe_unused]] const bool kRegistered_##Type =                                                                  \
      ::engine::ComponentRegistry::Register(Name, [] { return std::unique_ptr<::engine::Component>(new Type()); }); \
  }
#define QUINDLE_REGISTER_COMPONENT(Type) QUINDLE_REGISTER_COMPONENT_NAMED(Type, #Type)
