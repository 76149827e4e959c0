/*
 * Finds assets under the resources folder and builds templates into a scene. Load turns a resource
 * path into a file path with Resolve and leaves the loading to the AssetDatabase. The public
 * Instantiate forms all end in InstantiateWithPose, which checks the template, the parent and the
 * scene before it builds anything. It then builds the tree, sets the pose, resolves references and
 * activates, in that order.
 */
#include "engine/scene/Resources.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"
#include "engine/scene/TextAsset.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"
#include "engine/scene/internal/TemplateInternal.h"
#include "engine/scene/internal/TextAssetInternal.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Runs on every Load, so registering the same loader again has to be harmless.
void RegisterBuiltInLoaders() {
  TemplateInternal::RegisterLoader();
  TextAssetInternal::RegisterLoader();
}
}  // namespace

std::string Resources::Resolve(const std::string& path) {
  if (path.empty()) return "";
  AssetDatabase& db = AssetDatabase::Current();
  std::error_code ec;
  fs::path rel = fs::path("resources") / path;
  // A dot in the name need not start an extension: "v1.2" seems to have the extension ".2", is no
  // file, and so goes on to the stem search, where "v1.2.json" matches.
  if (rel.has_extension() && fs::is_regular_file(db.FullPath(rel.generic_string()), ec)) return rel.generic_string();
  // Without the extension: a file of that stem in the same folder.
  fs::path dir = fs::path(db.FullPath(rel.parent_path().generic_string()));
  std::string stem = rel.filename().string();
  std::vector<std::string> matches;
  // A missing folder sets ec, so the loop does not run and the result is "".
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().stem().string() == stem)
      matches.push_back(it->path().filename().string());
  if (matches.empty()) return "";
  std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
    // With a.png, a.json and a.bin the order is a.json, a.bin, a.png, so the choice does not
    // depend on the order in which the folder lists its files.
    bool aj = fs::path(a).extension() == ".json", bj = fs::path(b).extension() == ".json";
    return aj != bj ? aj : a < b;
  });
  return (rel.parent_path() / matches.front()).generic_string();
}

std::shared_ptr<Asset> Resources::Load(const std::string& path, std::type_index type) {
  RegisterBuiltInLoaders();
  std::string rel = Resolve(path);
  if (rel.empty()) {
    Log::Error("Resources: no resource \"" + path + "\" under assets/resources");
    return nullptr;
  }
  return AssetDatabase::Current().Load(rel, type);
}

GameObject* Resources::Instantiate(const std::string& templatePath, Transform* parent) {
  return InstantiateWithPose(Load<Template>(templatePath), nullptr, nullptr, parent);
}

GameObject* Resources::Instantiate(const std::string& templatePath, const Vector3& position, const Quaternion& rotation,
                                   Transform* parent) {
  return InstantiateWithPose(Load<Template>(templatePath), &position, &rotation, parent);
}

GameObject* Resources::Instantiate(const std::shared_ptr<Template>& t, Transform* parent) {
  return InstantiateWithPose(t, nullptr, nullptr, parent);
}

GameObject* Resources::Instantiate(const std::shared_ptr<Template>& t, const Vector3& position,
                                   const Quaternion& rotation, Transform* parent) {
  return InstantiateWithPose(t, &position, &rotation, parent);
}

// position and rotation come both set or both null, as only position is tested before the two are
// read.
GameObject* Resources::InstantiateWithPose(const std::shared_ptr<Template>& t, const Vector3* position,
                                           const Quaternion* rotation, Transform* parent) {
  if (!t) {
    Log::Error("Resources.Instantiate: no template to instantiate");
    return nullptr;
  }
  if (parent && (!parent->IsAlive() || !parent->gameObject() || GameObjectInternal::Destroyed(*parent->gameObject()))) {
    Log::Error("Resources.Instantiate: the parent of " + t->name() + " is destroyed; nothing made");
    return nullptr;
  }
  Runtime* rt = Runtime::Current();
  // A parent decides the scene, even when another scene is active; without a parent there must be
  // a current Runtime with an active scene.
  Scene* scene = parent ? parent->gameObject()->scene() : (rt ? rt->scenes().activeScene() : nullptr);
  if (!scene) {
    Log::Error("Resources.Instantiate: there is no scene to put " + t->name() + " in");
    return nullptr;
  }
  // Build with the lifecycle held back, so that Awake sees the references
  // resolved; a scene that is itself still loading awakes the instance later.
  bool wasSuspended = SceneInternal::SuspendLifecycle(*scene);
  SceneInternal::SuspendLifecycle(*scene) = true;
  SceneBuilder builder(*scene, AssetDatabase::Current());
  GameObject* root = builder.BuildTemplate(t, parent);
  // The root already hangs under its parent here, so a world pose can be worked out against it.
  if (root && position) root->transform()->SetPositionAndRotation(*position, *rotation);
  builder.ResolveReferences();
  // Put back rather than set to false: when the scene was already suspended, clearing the flag
  // here would let its lifecycle run before its own loading is done.
  SceneInternal::SuspendLifecycle(*scene) = wasSuspended;
  if (root && !wasSuspended) SceneBuilder::ActivateSubtree(root);
  return root;
}

}  // namespace engine
