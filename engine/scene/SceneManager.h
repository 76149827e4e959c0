#pragma once
// SceneManager: the active scene, the persistent scene, and scene loading.
//
// A load takes effect at the end of the frame in which it is asked for: the
// active scene is destroyed (OnDisable/OnDestroy of its components) and the
// new one built and awoken. Objects passed to DontDestroyOnLoad live in the
// persistent scene and survive. Scenes are found by name under
// <assets>/scenes/NAME.json or by a file path; the loader that reads the files
// is installed by the scene-file module (SceneLoader.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/internal/SceneDriver.h"
#include "engine/scene/Scene.h"

namespace engine {

struct SceneRequest {
  std::string name;  // scene name, or empty when `path` is given
  std::string path;  // a file path, or empty
};

class SceneManager final : public SceneDriver {
 public:
  using Loader = std::function<std::unique_ptr<Scene>(const SceneRequest&)>;

  SceneManager();
  ~SceneManager();

  Scene* activeScene() const { return active_.get(); }
  Scene* persistentScene() const { return persistent_.get(); }
  const std::string& activeSceneName() const;
  // How many scenes have been made active in this run, the current one
  // included: 1 in the first scene, more once a scene has led to another.
  int scenesEntered() const { return scenesEntered_; }

  // Requests a load; false (with an error line) when no scene of that name
  // exists. Several requests in one frame: the last one wins.
  bool LoadScene(const std::string& name);
  bool LoadSceneFromFile(const std::string& path);
  bool HasPendingLoad() const { return pending_ != nullptr; }
  // Starts a run, a test or a tool on a scene: loads `name` through the
  // installed loader (or takes `scene`) and makes it the active scene at once,
  // destroying the current one; its objects are awoken before this returns.
  // Only between frames: during Runtime::Step it is refused with an error
  // line (LoadScene, which takes effect at the end of the frame, is the form
  // for that). False then, and when the scene does not exist or is null (an
  // error line each; the active scene stays).
  bool StartScene(const std::string& name);
  bool StartScene(std::unique_ptr<Scene> scene);

  void SetLoader(Loader loader) { loader_ = std::move(loader); }
  // Called with each scene that has just become the active one (loaded by
  // name or file, or set directly), after its objects were awoken.
  std::function<void(const Scene&)> onSceneLoaded;
  // Whether a scene of this name exists; answered by the loader's resolver.
  std::function<bool(const std::string&)> sceneExists;
  // Runs `hook` at every change of the active scene, after the old scene's
  // objects are destroyed and before the new one's are built: the place for
  // a service to put shared state (the sky) back, so that no scene starts
  // with what the one before left in it. Hooks run in the order added and
  // live as long as this manager.
  void AddSceneChangeHook(std::function<void()> hook) { sceneChangeHooks_.push_back(std::move(hook)); }

  // Type search over the loaded scenes: the persistent scene, then the active.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    if (persistent_) persistent_->FindAll(out, includeInactive);
    if (active_) active_->FindAll(out, includeInactive);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    if (persistent_)
      if (T* t = persistent_->FindFirst<T>(includeInactive)) return t;
    if (active_)
      if (T* t = active_->FindFirst<T>(includeInactive)) return t;
    return nullptr;
  }
  GameObject* FindObject(const std::string& nameOrPath) const;

  // Moves a root object and its subtree into `scene` (the active or the
  // persistent scene), for example back out of the persistent scene so that
  // the next load destroys it. A non-root object: its root is moved. False
  // (with an error line) for a null or destroyed object or scene; true and no
  // change when it is there already. Lifecycle calls are not affected.
  bool MoveGameObjectToScene(GameObject* go, Scene* scene);

  // Runs fn for each loaded scene (persistent first).
  void ForEachScene(const std::function<void(Scene&)>& fn);

 private:
  // The engine's side: engine/scene/internal/SceneManagerInternal.h.
  friend struct SceneManagerInternal;
  void ApplyPendingLoad();
  void SetActiveScene(std::unique_ptr<Scene> scene);
  void FlushDestroyed();
  // The scenes' phases of a frame (FramePhase in Runtime.h), for the runtime.
  void RunStarts() override;
  void RunUpdates() override;
  void RunLateUpdates() override;
  void RunDestroys() override;
  void ApplySceneLoad() override;
  // Destroys the objects of both scenes (runtime shutdown).
  void DestroyAllScenes() override;

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<SceneRequest> pending_;
  std::vector<std::function<void()>> sceneChangeHooks_;
  int scenesEntered_ = 0;
  void RunSceneChangeHooks();
  Loader loader_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  std::vector<Object*> pendingDestroy_;
};

}  // namespace engine
