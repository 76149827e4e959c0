#pragma once
// Scene files: loading scenes, templates and resources from JSON.
//
// What it does: reads the scene files under <assets>/scenes/ (format in
// docs/scene-format.md), builds their objects and components through the
// components' field tables (Field.h), resolves references between objects
// and to assets, and hands the scene to the SceneManager, which awakes it.
// Depends on: the scene core (Scene, GameObject, ComponentRegistry,
// AssetDatabase) and nlohmann-json.
// Start reading here; then SceneBuilder.h (the two build passes),
// JsonFieldReader.h (field values), Resources.h (templates at run time) and
// SceneWriter.h (saving). Bad content never stops a load: each problem is one
// error line naming the file and the place, and the rest loads.
// Main thread only.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include "engine/scene/internal/SceneManagerInternal.h"

namespace engine {

class Scene;
class SceneManager;

class SceneLoader {
 public:
  // <assets>/scenes/NAME.json.
  static std::string PathForName(const std::string& name);
  // Whether the scene file of that name exists.
  static bool Exists(const std::string& name);
  // Whether `name` names a file in the scenes folder: not empty, not
  // absolute, not climbing out of scenes/, no link out of the assets folder.
  // `why` says what is wrong otherwise. LoadByName and Exists refuse others.
  static bool IsValidName(const std::string& name, std::string* why = nullptr);

  // The game names its own menu scenes once, at start-up or in a source
  // file's static (like a component's registration). Such a scene, loaded by
  // its name, may bind the menu-only operations (progress, settings, links,
  // purchases; Operations.h); no other file may, and neither may a file
  // opened by path (`--scene-file`), whatever its name.
  static bool DeclareMenuScene(const std::string& name);
  static bool IsMenuScene(const std::string& name);

  // The scene in <assets>/scenes/NAME.json, named NAME. nullptr, after an
  // error line, when the file is missing or is not valid JSON. The scene comes
  // back with its lifecycle suspended (nothing awoken yet): give it to the
  // SceneManager (its loader, SceneManagerInternal::SetActiveScene), which awakes it.
  // `errors`, when given, receives the number of error lines written.
  static std::unique_ptr<Scene> LoadByName(const std::string& name, int* errors = nullptr);
  // The same for a file path; the scene is named after the file's stem.
  static std::unique_ptr<Scene> LoadFile(const std::string& path, int* errors = nullptr);
  // From a parsed document; `label` names it in error lines ("scene
  // assets/scenes/Level3.json"). nullptr when `doc` is not a record.
  // `menuScene` lets it bind the menu-only operations.
  static std::unique_ptr<Scene> LoadFromJson(const nlohmann::json& doc, const std::string& sceneName,
                                             const std::string& label, const std::string& path = "",
                                             int* errors = nullptr, bool menuScene = false);

  // Makes LoadByName / LoadFile the manager's loader and Exists its
  // sceneExists test.
  static void Install(SceneManager& manager);
};

}  // namespace engine
