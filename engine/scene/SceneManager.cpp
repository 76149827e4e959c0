#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/internal/RuntimeInternal.h"
#include "engine/scene/Component.h"
#include "engine/scene/internal/ComponentInternal.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"

namespace engine {

namespace {

// Every runtime gets its scene manager from here (see Runtime.h).
[[maybe_unused]] const bool kSceneFactoryInstalled =
    RuntimeInternal::SetSceneFactory([](std::unique_ptr<SceneDriver>& driver) -> SceneManager* {
      auto scenes = std::make_unique<SceneManager>();
      SceneManager* raw = scenes.get();
      driver = std::move(scenes);
      return raw;
    });

}  // namespace

void SceneManager::RunStarts() {
  // Start may enable further components; loop until none is waiting, bounded.
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    ForEachScene([&](Scene& s) {
      if (!SceneInternal::StartsWaiting(s)) return;
      bool startedHere = false;
      auto& comps = SceneInternal::Components(s);
      for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (!c) continue;
        auto& st = ComponentInternal::Life(*c);
        if (!st.pendingStart || st.started || !c->isActiveAndEnabled()) continue;
        st.pendingStart = false;
        st.started = true;
        startedHere = any = true;
        c->Start();
      }
      // Only a Start enables components during the pass, so a pass that
      // started none leaves none waiting (an inactive one sets the flag
      // again when it becomes active).
      if (!startedHere) SceneInternal::StartsWaiting(s) = false;
    });
    if (!any) break;
  }
}

void SceneManager::RunUpdates() {
  ForEachScene([&](Scene& s) {
    auto& comps = SceneInternal::Updaters(s);
    size_t n = comps.size();  // components added during Update wait for the next frame
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
      Component* c = comps[i];
      if (c && ComponentInternal::Life(*c).started && c->isActiveAndEnabled()) c->Update();
    }
  });
}

void SceneManager::RunLateUpdates() {
  ForEachScene([&](Scene& s) {
    auto& comps = SceneInternal::LateUpdaters(s);
    size_t n = comps.size();
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
      Component* c = comps[i];
      if (c && ComponentInternal::Life(*c).started && c->isActiveAndEnabled()) c->LateUpdate();
    }
  });
}

void SceneManager::RunDestroys() {
  FlushDestroyed();
  ForEachScene([](Scene& s) { SceneInternal::Compact(s); });
}

void SceneManager::ApplySceneLoad() { ApplyPendingLoad(); }

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneManager::~SceneManager() { DestroyAllScenes(); }

void SceneManager::DestroyAllScenes() {
  if (active_) SceneInternal::DestroyAll(*active_);
  if (persistent_) SceneInternal::DestroyAll(*persistent_);
  FlushDestroyed();
}

const std::string& SceneManager::activeSceneName() const { return active_->name(); }

bool SceneManager::LoadScene(const std::string& name) {
  if (name.empty()) {
    Log::Error("SceneManager: cannot load a scene with an empty name");
    return false;
  }
  if (sceneExists && !sceneExists(name)) {
    Log::Error("SceneManager: no scene named \"" + name + "\"");
    return false;
  }
  pending_ = std::make_unique<SceneRequest>(SceneRequest{name, ""});
  return true;
}

bool SceneManager::LoadSceneFromFile(const std::string& path) {
  pending_ = std::make_unique<SceneRequest>(SceneRequest{"", path});
  return true;
}

void SceneManager::ApplyPendingLoad() {
  if (!pending_) return;
  auto req = std::move(pending_);
  if (!loader_) {
    Log::Error("SceneManager: no scene loader installed; cannot load \"" + req->name + req->path + "\"");
    return;
  }
  // The old scene goes first, so that its OnDestroy handlers run before the
  // new scene's Awake.
  SceneInternal::DestroyAll(*active_);
  FlushDestroyed();
  RunSceneChangeHooks();
  std::unique_ptr<Scene> next = loader_(*req);
  if (!next) {
    Log::Error("SceneManager: scene \"" + req->name + req->path + "\" could not be loaded; an empty scene replaces it");
    next = std::make_unique<Scene>(req->name.empty() ? req->path : req->name);
  }
  active_ = std::move(next);
  ++scenesEntered_;
  if (SceneInternal::SuspendLifecycle(*active_)) SceneInternal::ActivateLoaded(*active_);
  if (onSceneLoaded) onSceneLoaded(*active_);
}

namespace {

bool DuringAFrame(const char* call) {
  Runtime* rt = Runtime::Current();
  if (!rt || !RuntimeInternal::InFrame(*rt)) return false;
  Log::Error(std::string("SceneManager.") + call +
             ": refused during a frame; LoadScene loads at the end of the frame instead");
  return true;
}

}  // namespace

bool SceneManager::StartScene(const std::string& name) {
  if (DuringAFrame("StartScene")) return false;
  if (name.empty() || !loader_ || (sceneExists && !sceneExists(name))) {
    Log::Error("SceneManager.StartScene: no scene named \"" + name + "\"" +
               (loader_ ? "" : " (no scene loader installed)"));
    return false;
  }
  std::unique_ptr<Scene> scene = loader_(SceneRequest{name, ""});
  if (!scene) {
    Log::Error("SceneManager.StartScene: scene \"" + name + "\" could not be loaded");
    return false;
  }
  SetActiveScene(std::move(scene));
  return true;
}

bool SceneManager::StartScene(std::unique_ptr<Scene> scene) {
  if (DuringAFrame("StartScene")) return false;
  if (!scene) {
    Log::Error("SceneManager.StartScene: no scene given");
    return false;
  }
  SetActiveScene(std::move(scene));
  return true;
}

void SceneManager::SetActiveScene(std::unique_ptr<Scene> scene) {
  SceneInternal::DestroyAll(*active_);
  FlushDestroyed();
  RunSceneChangeHooks();
  if (!scene) {
    Log::Error("SceneManager.SetActiveScene: no scene given; an empty scene replaces the active one");
    scene = std::make_unique<Scene>("");
  }
  active_ = std::move(scene);
  ++scenesEntered_;
  if (SceneInternal::SuspendLifecycle(*active_)) SceneInternal::ActivateLoaded(*active_);
  if (onSceneLoaded) onSceneLoaded(*active_);
}

void SceneManager::RunSceneChangeHooks() {
  for (const auto& hook : sceneChangeHooks_) hook();
}

GameObject* SceneManager::FindObject(const std::string& nameOrPath) const {
  if (GameObject* g = active_->FindObject(nameOrPath)) return g;
  return persistent_->FindObject(nameOrPath);
}

bool SceneManager::MoveGameObjectToScene(GameObject* go, Scene* scene) {
  if (!go || !go->IsAlive() || GameObjectInternal::Destroyed(*go) || !scene) {
    Log::Error("SceneManager.MoveGameObjectToScene: needs a live object and a scene");
    return false;
  }
  GameObject* root = go->transform()->root()->gameObject();
  if (root->scene() == scene) return true;
  if (root->scene()) SceneInternal::RemoveRoot(*root->scene(), root);
  GameObjectInternal::MoveToScene(*root, scene);
  SceneInternal::AddRoot(*scene, root);
  return true;
}

void SceneManager::ForEachScene(const std::function<void(Scene&)>& fn) {
  fn(*persistent_);
  fn(*active_);
}

void SceneManager::FlushDestroyed() {
  // Pending Destroy() calls first: they may add to the graveyards.
  std::vector<Object*> pending;
  pending.swap(pendingDestroy_);
  // Every pointer here is still good memory: an object or component
  // destroyed since it was queued waits in a graveyard (or inside its
  // destroyed object there) until the clear below, so the alive test is
  // enough to skip it. (Searching the graveyards for each made a large
  // Destroy cost the square of its size.)
  for (Object* o : pending)
    if (o->IsAlive()) GameObject::DestroyImmediate(o);
  graveyard_.clear();
  componentGraveyard_.clear();
}

}  // namespace engine
