/*
 * Turns a scene name, a path or a parsed document into a Scene that is built but not yet awoken.
 * LoadByName checks the name and looks up the menu flag, LoadFile always passes false for it; both
 * read the JSON in LoadPath and end in LoadFromJson, which runs the two build passes. The set of
 * menu scenes is the state kept here, so a declaration must come before the load it is meant for.
 */
#include "engine/scene/SceneLoader.h"

#include <filesystem>
#include <set>

#include "engine/core/Log.h"

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFileLog.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/internal/SceneInternal.h"

namespace engine {

namespace {

// Made on the first call, so another source file's static can declare a scene whatever the order
// of initialization.
std::set<std::string>& MenuScenes() {
  static std::set<std::string> names;
  return names;
}

// The body of LoadFile, with the menu flag LoadByName decides.
std::unique_ptr<Scene> LoadPath(const std::string& path, int* errors, bool menuScene) {
  AssetDatabase& db = AssetDatabase::Current();
  SceneFileLog log(SceneFileLog::LabelFor("scene", path, db.root()));
  nlohmann::json doc;
  if (!log.ReadDocument(path, doc)) {
    if (errors) *errors = log.errorCount();
    return nullptr;
  }
  return SceneLoader::LoadFromJson(doc, std::filesystem::path(path).stem().string(), log.label(), path, errors,
                                   menuScene);
}

}  // namespace

bool SceneLoader::DeclareMenuScene(const std::string& name) { return MenuScenes().insert(name).second; }

bool SceneLoader::IsMenuScene(const std::string& name) { return MenuScenes().count(name) > 0; }

std::string SceneLoader::PathForName(const std::string& name) {
  return AssetDatabase::Current().FullPath("scenes/" + name + ".json");
}

bool SceneLoader::IsValidName(const std::string& name, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return refuse("an empty name");
  if (name[0] == '/' || name[0] == '\\' || std::filesystem::path(name).is_absolute()) return refuse("an absolute path");
  // Normalizing first leaves ".." only at the front: "a/../b" becomes "b" and passes, while
  // "a/../../b" becomes "../b" and takes the depth to -1.
  int depth = 0;
  for (const auto& part : std::filesystem::path(name).lexically_normal()) {
    if (part == "..") --depth;
    else if (part != "." && !part.empty()) ++depth;
    if (depth < 0) return refuse("the name climbs out of the scenes folder");
  }
  return AssetDatabase::Current().Confined("scenes/" + name + ".json", why);
}

bool SceneLoader::Exists(const std::string& name) {
  if (!IsValidName(name)) return false;
  // With an error code, a failing file system query counts as "does not exist" instead of
  // throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(PathForName(name), ec);
}

std::unique_ptr<Scene> SceneLoader::LoadFromJson(const nlohmann::json& doc, const std::string& sceneName,
                                                 const std::string& label, const std::string& path, int* errors,
                                                 bool menuScene) {
  auto scene = std::make_unique<Scene>(sceneName, path);
  // Must be set before the first object is built, and stays set on return: SceneManager tests this
  // flag to decide whether to activate the scene.
  SceneInternal::SuspendLifecycle(*scene) = true;
  SceneBuilder builder(*scene, AssetDatabase::Current());
  if (menuScene) builder.AllowMenuOperations();
  bool ok = builder.BuildScene(doc, label);
  if (ok) builder.ResolveReferences();
  // Read after the second pass, so that errors from resolving references are counted too.
  if (errors) *errors = builder.errorCount();
  if (!ok) return nullptr;
  return scene;
}

std::unique_ptr<Scene> SceneLoader::LoadFile(const std::string& path, int* errors) {
  return LoadPath(path, errors, false);
}

std::unique_ptr<Scene> SceneLoader::LoadByName(const std::string& name, int* errors) {
  std::string why;
  if (!IsValidName(name, &why)) {
    Log::Error("scene \"" + name + "\": refused (" + why + "); scenes load only from " +
               AssetDatabase::Current().root() + "/scenes");
    // This refusal is logged directly, with no SceneFileLog to count it.
    if (errors) *errors = 1;
    return nullptr;
  }
  std::unique_ptr<Scene> scene = LoadPath(PathForName(name), errors, IsMenuScene(name));
  // LoadPath names the scene after the file's stem, which drops folders: "act1/Boss" would be
  // called just "Boss".
  if (scene) SceneInternal::SetName(*scene, name);
  return scene;
}

void SceneLoader::Install(SceneManager& manager) {
  // A request with a path goes by the path, even if it also has a name, and so never gets the menu
  // flag.
  manager.SetLoader([](const SceneRequest& r) { return r.path.empty() ? LoadByName(r.name) : LoadFile(r.path); });
  manager.sceneExists = [](const std::string& name) { return Exists(name); };
}

}  // namespace engine
