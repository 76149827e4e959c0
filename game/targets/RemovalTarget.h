#pragma once
// RemovalTarget: an object the player can remove. Once the camera rests
// where the whole object disappears against walls painted like it, it goes:
// it turns inactive, those walls (its receivers) take its next colour (its
// secondary object's, or the used material's for a terminal removal) and the
// removal events go out on the bus.
//
// The rule itself is BlendCheck's; this component runs it at its interval
// and acts on the verdict. This file holds the set-up and state; the check
// and receiver search, the removal sequence, and the partial-blend feedback
// with the flash/hint effects live in RemovalTarget.cpp,
// RemovalTargetRemoval.cpp and RemovalTargetEffects.cpp.
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Sequence.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"
#include "game/core/ReceiverSet.h"
#include "game/targets/BlendCheck.h"
#include "game/targets/ReceiverGroup.h"
#include "game/core/GameStatic.h"

namespace engine {
class Camera;
class Collider;
class Material;
class Mesh;
class ParticleSystem;
class Renderer;
}  // namespace engine
class CameraMouseOrbit;
class LevelObject;

class RemovalTarget : public engine::Component {
  QUINDLE_COMPONENT(RemovalTarget)
 public:
  std::vector<ReceiverGroup> receiverGroups;
  float timeBetweenChecks = 0.5f;
  engine::Handle<engine::GameObject> nextColorReference;
  std::vector<engine::Handle<engine::GameObject>> flashingParts;
  std::vector<engine::Handle<engine::GameObject>> extraParts;
  float particleScale = 1;
  float targetOcclusionThreshold = 0.05f;
  int32_t vertexTraversalStep = 1;
  float _DissolveAnimationDuration = 1.5f;
  float _DissolveAnimationRadius = 100;
  bool useVertexColors = false;

  // Shared by all targets and kept across scenes.
  static inline float MinStillTimeBeforeActivation = 0.3f;
  static inline float ExtraDissolveAnimationDuration = 0.5f;
  static inline GameStatic<std::shared_ptr<engine::Material>> _usedMaterial;
  static inline GameStatic<float> _cameraDamping{std::numeric_limits<float>::quiet_NaN()};
  // Keyed by handle: an entry outlives its transform without ever answering
  // for a later one that takes the same memory.
  static inline GameStatic<
      std::unordered_map<engine::Handle<engine::Transform>, engine::Handle<engine::Renderer>, engine::HandleHash>>
      _rendererCache;

  bool IsActive() const { return _isActive; }
  bool PartiallyBlends() const { return _partiallyBlends; }
  // The renderer of a transform, remembered while that renderer lives.
  static engine::Renderer* GetRenderer(engine::Transform* t);

  // Whether some receiver group consists wholly of surfaces that blend with
  // this target's material (a group without members counts).
  bool HasPossibleReceivers();

  // Emission flash of the target's renderers, starting after `delay` seconds.
  void FlashOnce(float delay);
  void FlashOnceWithDelay() { FlashOnce(1); }
  void ShowHintEffects();
  void HandleHintProvided(const LevelObject* hint);
  void HandleAnyTargetRemoveTriggered(RemovalTarget* target, ReceiverSet& renderers);
  void TweenOutDependants(float tweenOutDuration);

  void StartTweeningFlashingParts();
  void BlendFlashingParts(float duration, bool deactivate);
  void BlendShadows();
  void UnblendShadows();

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Read-only views for tools and tests.
  const ReceiverSet& currentReceiverRenderers() const { return _currentReceiverRenderers; }
  engine::Material* ownMaterial() const { return _material.get(); }
  const engine::Color& primaryColor() const { return _primaryColor; }
  engine::ParticleSystem* referenceParticleSystem() const;
  size_t shadowMaterialCount() const { return _shadowMaterials.size(); }
  float checkTimeRandomOffsetInternal() const { return _checkTimeRandomOffset; }
  // Seconds from the start of this target's removal until its receivers and
  // extra parts hold their new colour.
  float SecondsUntilColoursSettleInternal() const;
  // The colour this target's removal gives its receivers (set up on its
  // first frame); true for a terminal removal.
  bool NextColorsInternal(engine::Color& next, engine::Color& nextShadow) const { return NextColors(next, nextShadow); }
  // The verdict of the last check (empty before the first).
  const BlendCheck::Verdict& blendVerdict() const { return _blendCheck.verdict(); }
  // Game time of the last check of the per-frame step (0 before the first).
  float lastCheckTimeInternal() const { return _lastCheckTime; }
  // Runs one blending check now, whatever the timers say, and returns its
  // verdict (no removal, no feedback; a target that is inactive or never set
  // up gives an empty verdict that does not blend). Authoring tools use it to
  // ask the game's own rule; `everyPoint` as in BlendCheck::Settings.
  const BlendCheck::Verdict& CheckNowInternal(bool everyPoint = false);
  // The same check with every point recorded (everyPoint), run into `check`
  // instead of this target's own: its verdict, receivers and timers stay as
  // they were, so looking changes nothing in play. For the development view.
  const BlendCheck::Verdict& PreviewCheckInternal(BlendCheck& check);
  // The same check for its verdict alone (BlendCheck::Settings::verdictOnly):
  // whether the target blends now, with as few rays as that takes. When it
  // blends, blendVerdict() and the receivers are those of a full check.
  bool BlendsNowInternal();
  // Rays this target's checks have cast so far.
  long long blendRaysCastInternal() const { return _blendCheck.raysCast(); }
  // For tools that explore a level's states without playing its animations.
  // RemovableNowInternal: one blending check now; when the target blends, its
  // receivers are extended through BackgroundLink neighbours as a removal
  // would (currentReceiverRenderers), and nothing else changes.
  bool RemovableNowInternal();
  // The end state of the removal sequence, at once and in two halves (the
  // game hides a removed target before its colours land): the objects it
  // hides, then the colours of the receivers and extra parts. The component
  // itself stays enabled and active.
  void HideAfterRemovalInternal();
  void RecolourAfterRemovalInternal();

 private:
  // One check by BlendCheck with the target's collider off; false, with an
  // empty verdict, without a camera.
  const BlendCheck::Verdict& RunCheck(bool everyPoint = false, bool verdictOnly = false);
  // The check itself, into `check`, touching nothing of this target's state
  // but the collider it switches off and back on.
  const BlendCheck::Verdict& CheckInto(BlendCheck& check, bool everyPoint, bool verdictOnly);
  void PropagateReceivers();
  engine::Task RemovalSequence();
  // The colours a removal gives its receivers; true for a terminal removal.
  bool NextColors(engine::Color& next, engine::Color& nextShadow) const;
  // Renderers with a material under `go` (itself included), optionally
  // leaving out those on objects with a particle effect.
  std::vector<engine::Renderer*> GatherRenderers(engine::GameObject* go, bool skipParticles) const;
  // One log line per renderer of the secondary object, flashing parts or
  // extra parts that has no material.
  void ReportPartsWithoutMaterial() const;

  float _lastCheckTime = 0;
  float _checkTimeRandomOffset = 0;
  std::shared_ptr<engine::Mesh> _mesh;
  std::vector<engine::Vector3> _verts;
  std::vector<engine::Color32> _colors32;
  bool _hasColors32 = false;
  std::vector<engine::Vector3> _vertsSecondary;
  std::vector<engine::Color32> _colors32Secondary;
  bool _hasColors32Secondary = false;
  // BlendCheck::FirstTwins of _verts and _vertsSecondary: repeated positions
  // share one ray.
  std::vector<int> _vertTwins, _vertTwinsSecondary;
  bool _hasSecondaryMesh = false;
  engine::Rect _viewport{0, 0, 1, 1};
  std::shared_ptr<engine::Material> _material;
  engine::Handle<engine::Collider> _collider;
  ReceiverSet _currentReceiverRenderers;
  bool _isActive = true;
  engine::Handle<engine::GameObject> _referenceParticlesObject;
  engine::Handle<engine::ParticleSystem> _referenceParticleSystem;
  engine::Color _primaryColor, _primaryColorShadow;
  engine::Color _secondaryColor, _secondaryColorShadow;
  engine::Handle<engine::Camera> _camera;
  engine::Handle<CameraMouseOrbit> _cameraOrbit;
  bool _partiallyBlends = false;
  // One sequence per flashing renderer, with that renderer.
  std::vector<std::pair<engine::Sequence, engine::Handle<engine::Renderer>>> _flashingSequences;
  bool _hasFlashingSequences = false;
  std::vector<engine::Color> _shadowColors;
  std::vector<std::shared_ptr<engine::Material>> _shadowMaterials;
  bool _prepared = false;
  BlendCheck _blendCheck;
};
