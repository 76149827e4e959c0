#pragma once
// SceneDriver: the scenes' part of a frame, as the runtime drives it. The
// scene module's SceneManager is the one implementation; an interface in the
// core, so that the core knows nothing of scenes.
namespace engine {

class SceneDriver {
 public:
  virtual ~SceneDriver() = default;
  virtual void RunStarts() = 0;       // FramePhase::Start
  virtual void RunUpdates() = 0;      // FramePhase::Update
  virtual void RunLateUpdates() = 0;  // FramePhase::LateUpdate
  virtual void RunDestroys() = 0;     // FramePhase::Destroys
  virtual void ApplySceneLoad() = 0;  // FramePhase::SceneLoad
  // Destroys the objects of every scene (the runtime shutting down).
  virtual void DestroyAllScenes() = 0;
};

}  // namespace engine
