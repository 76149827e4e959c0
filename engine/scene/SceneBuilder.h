#pragma once
// SceneBuilder: builds the object records of scene and template files into a
// scene. Engine-internal: SceneLoader and Resources drive it.
//
// Building is two-pass. The first pass makes every object, its transform and
// its components and sets their plain fields; the second pass
// (ResolveReferences) points object, transform and component references at
// their targets, once all of them exist. The caller sets the scene's
// lifecycle suspended around both passes (SceneInternal::SuspendLifecycle), so that Awake, run afterwards,
// sees resolved references. Errors are logged per file (SceneFileLog) and
// never stop the build: what is wrong is left out or keeps its default.
#include <deque>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/ObjectRefScope.h"
#include "engine/scene/SceneFileLog.h"
#include "engine/scene/internal/SceneInternal.h"

namespace engine {

class AssetDatabase;
class Component;
class GameObject;
class Scene;
class Template;
class Transform;

class SceneBuilder {
 public:
  // One load builds at most this many objects, templates placed in it
  // included (the shipped scenes have a few hundred; templates that place
  // others ten times over, a few levels deep, would ask for billions), and
  // an object has at most this many components. Past either, one error line
  // and the rest is left out.
  static constexpr size_t kMaxObjects = 20'000;
  static constexpr size_t kMaxComponents = 256;
  // Templates placed by templates: one load nests them at most this deep
  // (the shipped files two), expands at most this many bytes of template
  // files, each placement counting its file again (the menu, with 61
  // placements, 276 KB), and
  // keeps at most this many bytes of object paths for references (each
  // object is known by a path in its own file and in every file around it).
  // A chain of tiny templates stays within the object count while its paths
  // grow with the cube of its length. Past a limit, one error line naming it,
  // and the placement or the object is left out.
  static constexpr size_t kMaxTemplateDepth = 16;
  static constexpr size_t kMaxTemplateBytes = size_t{64} << 20;
  static constexpr size_t kMaxPathBytes = size_t{16} << 20;
  // An object's name has at most this many characters (the shipped ones 27).
  static constexpr size_t kMaxNameLength = 1024;

  SceneBuilder(Scene& scene, AssetDatabase& assets);
  SceneBuilder(const SceneBuilder&) = delete;
  SceneBuilder& operator=(const SceneBuilder&) = delete;

  // Builds the "objects" of a scene document at the scene's root. `doc` must
  // outlive ResolveReferences. False (with an error line) when the document
  // is not a record; nothing is built then.
  bool BuildScene(const nlohmann::json& doc, const std::string& label);
  // Builds a template's tree under `parent` (nullptr: at the scene's root).
  // The template's root object, or nullptr when nothing could be built.
  GameObject* BuildTemplate(const std::shared_ptr<Template>& t, Transform* parent);
  // The second pass; call once, after the Build calls.
  void ResolveReferences();

  // Lets the files of this load bind the menu-only operations (Operations.h):
  // only for the game's own menu scenes (SceneLoader::DeclareMenuScene).
  void AllowMenuOperations() { menuScene_ = true; }

  // Error lines written so far, over all files read.
  int errorCount() const;

  // Awake/OnEnable for a subtree just built into a running scene, in
  // hierarchy order (see Component.h for the lifecycle).
  static void ActivateSubtree(GameObject* root);

 private:
  struct File {
    explicit File(std::string label) : log(std::move(label)) {}
    SceneFileLog log;
    ObjectRefScope scope;
    std::shared_ptr<Template> keep;  // the document of a template file
    bool recordIds = false;          // the scene file's own ids go into the scene
  };
  // Where an object's path is registered: in `scope`, below `parentPath`.
  // `nameOverride` replaces the object's own name for this one level (a
  // template root renamed by its placement).
  struct PathEntry {
    ObjectRefScope* scope;
    std::string parentPath;
    std::string nameOverride;
  };
  struct Pending {
    Component* component;
    const nlohmann::json* fields;
    std::string pointer;
    File* file;
  };

  GameObject* BuildObject(const nlohmann::json& rec, const std::string& ptr, Transform* parent, File& file,
                          const std::vector<PathEntry>& paths);
  GameObject* PlaceTemplate(const nlohmann::json& rec, const std::string& ptr, Transform* parent, File& file,
                            const std::vector<PathEntry>& paths);
  GameObject* BuildTemplateRoot(const std::shared_ptr<Template>& t, Transform* parent, std::vector<PathEntry> outer);
  // Pose, active flag and layer members of an object record or a placement.
  void ApplyObjectMembers(GameObject* go, const nlohmann::json& rec, const std::string& ptr, File& file);
  void AddId(GameObject* go, const nlohmann::json& rec, const std::string& ptr, File& file);
  // `overrides`: a record whose type the object has already sets that
  // component's fields instead of adding one (template placements).
  void ApplyComponents(GameObject* go, const nlohmann::json& list, const std::string& ptr, File& file, bool overrides);
  void ReadFields(Component* c, const nlohmann::json& fields, const std::string& ptr, File& file);
  void BuildChildren(GameObject* go, const nlohmann::json& rec, const std::string& ptr, File& file,
                     const std::vector<PathEntry>& paths);
  static std::vector<PathEntry> ChildPaths(const std::vector<PathEntry>& paths, const std::string& name);

  Scene& scene_;
  AssetDatabase& assets_;
  std::deque<File> files_;
  std::vector<Pending> pending_;
  std::vector<std::string> templateStack_;  // guards against a template placing itself
  size_t objects_ = 0;                      // built so far, towards kMaxObjects
  size_t templateBytes_ = 0;                // towards kMaxTemplateBytes
  size_t pathBytes_ = 0;                    // towards kMaxPathBytes
  // Each limit of the load is reported once, where it was first reached.
  std::set<std::string> limitsReported_;
  // Reads an object's "name" into `name`, or says why not.
  void ReadName(const nlohmann::json& j, const std::string& ptr, File& file, std::string& name);
  void LimitReached(File& file, const std::string& ptr, const std::string& limit, const std::string& message);
  bool menuScene_ = false;
};

}  // namespace engine
