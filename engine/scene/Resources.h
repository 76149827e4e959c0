#pragma once
// Resources: assets under <assets>/resources/ by path, and templates
// instantiated into the running scene.
//
// Paths are relative to the resources folder and may leave out the file's
// extension: "ReferenceParticleSystem" finds resources/ReferenceParticleSystem.json,
// "LevelSolutions/Level3" the data file of that stem. Assets load through the
// AssetDatabase (cached by path). Template and TextAsset loaders are built in;
// other kinds (materials, meshes) come with their own modules.
// Main thread only.
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace engine {

class GameObject;
class Template;
class Transform;

class Resources {
 public:
  // "resources/<file>" (relative to the assets folder) for a resource path,
  // or "" when no file matches. Without an extension: the file whose stem
  // matches, ".json" first, then in name order.
  static std::string Resolve(const std::string& path);

  // nullptr, after an error line, when there is no such resource or it is of
  // another kind.
  static std::shared_ptr<Asset> Load(const std::string& path, std::type_index type);
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::dynamic_pointer_cast<T>(Load(path, typeid(T)));
  }

  // Builds a template's object tree in the scene of `parent` (the active
  // scene when parent is nullptr) and runs its lifecycle at once: Awake and
  // OnEnable before this returns, Start on the next frame (Component.h).
  // References inside the template point into the new instance. Without a
  // pose the root keeps the template's own position, rotation and scale,
  // relative to `parent`; with one, `position` and `rotation` are world
  // space. nullptr, after an error line, when the template is missing.
  static GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr);
  static GameObject* Instantiate(const std::string& templatePath, const Vector3& position, const Quaternion& rotation,
                                 Transform* parent = nullptr);
  static GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent = nullptr);
  static GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent = nullptr);

 private:
  static GameObject* InstantiateWithPose(const std::shared_ptr<Template>& t, const Vector3* position,
                                         const Quaternion* rotation, Transform* parent);
};

}  // namespace engine
