// RemovalTarget: set-up, the per-frame blending check (BlendCheck) and the
// receiver search.
#include "game/targets/RemovalTarget.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/targets/BackgroundLink.h"
#include "game/targets/SceneBlendRays.h"
#include "game/targets/UsedMaterialProvider.h"
#include "engine/render/MaterialTweens.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(RemovalTarget)

void RemovalTarget::VisitFields(FieldVisitor& v) {
  // Only the authored settings are visited; meshes, colours and materials are state that Start
  // derives from them.
  v.Field("receiverGroups", receiverGroups);
  v.Field("timeBetweenChecks", timeBetweenChecks);
  v.Field("nextColorReference", nextColorReference);
  v.Field("flashingParts", flashingParts);
  v.Field("extraParts", extraParts);
  v.Field("particleScale", particleScale);
  v.Field("targetOcclusionThreshold", targetOcclusionThreshold);
  v.Field("vertexTraversalStep", vertexTraversalStep);
  v.Field("_DissolveAnimationDuration", _DissolveAnimationDuration);
  v.Field("_DissolveAnimationRadius", _DissolveAnimationRadius);
  v.Field("useVertexColors", useVertexColors);
}

Renderer* RemovalTarget::GetRenderer(Transform* t) {
  if (!t) return nullptr;
  Handle<Transform> key(t);
  auto it = _rendererCache.find(key);
  // A stored null counts as an answer too: a transform found without a renderer returns null here
  // without a second component lookup.
  if (it != _rendererCache.end()) return it->second.Get();
  Renderer* r = t->gameObject()->GetComponent<Renderer>();
  // Entries of transforms that are gone keep their life blocks: drop them
  // whenever the cache has doubled, so scene after scene does not grow it.
  if (const size_t n = _rendererCache.size(); n >= 256 && (n & (n - 1)) == 0)
    std::erase_if(_rendererCache, [](const auto& entry) { return !entry.first; });
  // The size test above passes only at powers of two from 256 up: 512 & 511 is 0, while 300 & 299
  // is 296. The sweep runs before the insertion, so the new entry is not part of it.
  _rendererCache.emplace(std::move(key), Handle<Renderer>(r));
  return r;
}

ParticleSystem* RemovalTarget::referenceParticleSystem() const { return _referenceParticleSystem.Get(); }

namespace {

// Vertex colours of a mesh renderer's extra stream when it has one, else of
// the mesh itself (empty when the mesh has none).
std::vector<Color32> VertexMask(GameObject* go, const Mesh* mesh) {
  // An extra stream takes precedence even when it holds no colours; the mesh is not tried as a
  // fallback then.
  if (auto* mr = go->GetComponent<MeshRenderer>())
    if (mr->additionalVertexStreams) return mr->additionalVertexStreams->colors32();
  return mesh ? mesh->colors32() : std::vector<Color32>{};
}

}  // namespace

std::vector<Renderer*> RemovalTarget::GatherRenderers(GameObject* go, bool skipParticles) const {
  std::vector<Renderer*> out;
  if (!go) return out;
  // A renderer without a material has nothing to recolour or flash; Start
  // has named it once.
  for (Renderer* r : go->GetComponentsInChildren<Renderer>())
    if (r->sharedMaterial() && (!skipParticles || !r->gameObject()->GetComponent<ParticleSystem>())) out.push_back(r);
  return out;
}

void RemovalTarget::ReportPartsWithoutMaterial() const {
  std::vector<GameObject*> parts{nextColorReference.Get()};
  for (auto& p : flashingParts) parts.push_back(p.Get());
  for (auto& p : extraParts) parts.push_back(p.Get());
  // The parts may overlap, for example a flashing part below the secondary object, so renderers
  // already named are remembered to keep the log to one line each.
  std::vector<Renderer*> seen;
  for (GameObject* part : parts) {
    if (!part) continue;
    for (Renderer* r : part->GetComponentsInChildren<Renderer>()) {
      if (r->sharedMaterial() || std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
      seen.push_back(r);
      Log::Error("RemovalTarget " + gameObject()->name() + ": " + r->gameObject()->name() +
                 " has a renderer without a material; it is left out of the target's colours and effects");
    }
  }
}

// Collects what the checks and effects need later. The early exit leaves _prepared false and
// _material null: the check entry points then give an empty verdict, HasPossibleReceivers answers
// false, and OnDestroy has no subscriptions to undo.
void RemovalTarget::Start() {
  _currentReceiverRenderers.Clear();
  auto* filter = gameObject()->GetComponent<MeshFilter>();
  auto* renderer = gameObject()->GetComponent<MeshRenderer>();
  _collider = Handle<Collider>(gameObject()->GetComponent<Collider>());
  if (!filter || !filter->sharedMesh() || !renderer || !renderer->sharedMaterial()) {
    // Not a target at all: it is neither counted nor checked, and no
    // observer waits for it.
    Log::Error("RemovalTarget " + gameObject()->name() +
               " needs a mesh filter with a mesh and a mesh renderer with a material");
    _isActive = false;
    set_enabled(false);
    return;
  }
  ReportPartsWithoutMaterial();
  _mesh = filter->sharedMesh();
  _verts = _mesh->vertices();
  // Drawn once per target, so that targets starting together do not all cast their rays in the
  // same frame. Update adds it to the elapsed time on every round.
  _checkTimeRandomOffset = Random::SharedRange(0.0f, timeBetweenChecks);
  if (useVertexColors) {
    _colors32 = VertexMask(gameObject(), _mesh.get());
    _hasColors32 = true;
  }
  _viewport = Rect(0, 0, 1, 1);
  _material = renderer->material();
  _camera = Handle<Camera>(Camera::main());
  if (Camera* cam = _camera.Get())
    _cameraOrbit = Handle<CameraMouseOrbit>(cam->gameObject()->GetComponent<CameraMouseOrbit>());
  // NaN stands for "not read yet". The first target that finds an orbit camera stores its damping,
  // and later targets keep that value, since the field is shared by all of them.
  if (std::isnan(_cameraDamping) && _cameraOrbit) _cameraDamping = _cameraOrbit->damping;
  _primaryColor = Utils::GetColor(*_material);
  _primaryColorShadow = Utils::GetColorShadow(*_material);

  GameObject* secondary = nextColorReference.Get();
  if (secondary) {
    if (auto* sf = secondary->GetComponent<MeshFilter>(); sf && sf->sharedMesh()) {
      _hasSecondaryMesh = true;
      _vertsSecondary = sf->sharedMesh()->vertices();
      if (useVertexColors) {
        _colors32Secondary = VertexMask(secondary, sf->sharedMesh().get());
        _hasColors32Secondary = true;
      }
    }
    if (auto* sr = secondary->GetComponent<MeshRenderer>(); sr && sr->sharedMaterial()) {
      _secondaryColor = Utils::GetColor(*sr->sharedMaterial());
      _secondaryColorShadow = Utils::GetColorShadow(*sr->sharedMaterial());
    }
  }

  // Also shared: the scene is searched only as long as no target has found a used material.
  if (!_usedMaterial) {
    if (auto* provider = Runtime::Current()->scenes().FindObjectOfType<UsedMaterialProvider>())
      _usedMaterial = provider->usedMaterial;
  }

  _shadowMaterials.clear();
  _shadowColors.clear();
  // The two lists run in parallel: entry i of the colours is the original shadow colour of
  // material i. Push to both or to neither. The target's own material is entry 0.
  _shadowMaterials.push_back(_material);
  _shadowColors.push_back(_material->GetColor("_ColorShadow"));
  std::vector<Renderer*> gathered = GatherRenderers(secondary, true);
  for (auto& part : flashingParts) {
    auto more = GatherRenderers(part.Get(), true);
    gathered.insert(gathered.end(), more.begin(), more.end());
  }
  for (Renderer* r : gathered) {
    // Tested on the shared material, so material() is called only for renderers that have a shadow
    // colour to store.
    if (!r->sharedMaterial() || !r->sharedMaterial()->HasProperty("_ColorShadow")) continue;
    auto m = r->material();
    _shadowMaterials.push_back(m);
    _shadowColors.push_back(m->GetColor("_ColorShadow"));
  }

  if (secondary) {
    GameObject* fx = Resources::Instantiate("ReferenceParticleSystem", secondary->transform());
    if (fx) {
      fx->transform()->SetPosition(Vector3(0, 0, 0));
      _referenceParticlesObject = Handle<GameObject>(fx);
      auto* ps = fx->GetComponent<ParticleSystem>();
      _referenceParticleSystem = Handle<ParticleSystem>(ps);
      if (ps) {
        ps->shape.meshRenderer = Handle<MeshRenderer>(secondary->GetComponent<MeshRenderer>());
        ps->main.startSize *= particleScale;
        ps->velocityOverLifetime.y *= particleScale;
      }
    }
    StartTweeningFlashingParts();
  }

  GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &RemovalTarget::HandleAnyTargetRemoveTriggered);
  GameEvents::OnHintProvided.Subscribe(this, &RemovalTarget::HandleHintProvided);
  // Set last, because it vouches both for the data the checks read and for the two subscriptions
  // OnDestroy has to remove.
  _prepared = true;
}

void RemovalTarget::OnDestroy() {
  if (!_prepared) return;
  GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &RemovalTarget::HandleAnyTargetRemoveTriggered);
  GameEvents::OnHintProvided.Unsubscribe(this, &RemovalTarget::HandleHintProvided);
}

// The receiver set is emptied before the check and refilled from its verdict, so surfaces from an
// earlier check, or added by PropagateReceivers, do not linger. Without a camera both verdict and
// set end up empty.
const BlendCheck::Verdict& RemovalTarget::RunCheck(bool everyPoint, bool verdictOnly) {
  _currentReceiverRenderers.Clear();
  const BlendCheck::Verdict& verdict = CheckInto(_blendCheck, everyPoint, verdictOnly);
  for (Renderer* r : verdict.receivers) _currentReceiverRenderers.Add(Handle<Renderer>(r));
  return verdict;
}

const BlendCheck::Verdict& RemovalTarget::CheckInto(BlendCheck& check, bool everyPoint, bool verdictOnly) {
  Camera* cam = _camera.Get();
  if (!cam) {
    check.Clear();
    return check.verdict();
  }
  Collider* col = _collider.Get();
  // The earlier state is kept and put back after the rays are cast, so a collider that was already
  // off is not switched on by a check. Any new return between here and the restoring line must
  // restore it too.
  bool colliderWasOn = col && col->enabled();
  if (col) col->set_enabled(false);
  BlendCheck::Settings settings;
  settings.vertexTraversalStep = vertexTraversalStep;
  settings.occlusionThreshold = targetOcclusionThreshold;
  settings.partialStepMultiplier = 10;
  settings.viewport = _viewport;
  settings.everyPoint = everyPoint;
  settings.verdictOnly = verdictOnly;
  // Worked out at the first check that needs it and then reused, as the vertices are read once in
  // Start. The twins depend on mesh positions alone, so moving the target does not make them
  // stale, while the matrix is read anew for each check.
  if (_vertTwins.size() != _verts.size()) _vertTwins = BlendCheck::FirstTwins(_verts);
  BlendCheck::Points own{transform()->localToWorldMatrix(), &_verts, _hasColors32 ? &_colors32 : nullptr, &_vertTwins};
  std::optional<BlendCheck::Points> secondary;
  // The handle is resolved at each check: when the secondary object has gone since Start, the
  // check runs on the target's own points alone.
  if (GameObject* go = nextColorReference.Get(); go && _hasSecondaryMesh) {
    if (_vertTwinsSecondary.size() != _vertsSecondary.size())
      _vertTwinsSecondary = BlendCheck::FirstTwins(_vertsSecondary);
    secondary = BlendCheck::Points{go->transform()->localToWorldMatrix(), &_vertsSecondary,
                                   _hasColors32Secondary ? &_colors32Secondary : nullptr, &_vertTwinsSecondary};
  }
  // Nothing moves the camera while the check runs.
  const Camera::Snapshot view = cam->TakeSnapshot();
  SceneBlendRays rays(*_material, transform());
  const BlendCheck::Verdict& verdict = check.Run(view, own, secondary ? &*secondary : nullptr, rays, settings);
  if (col) col->set_enabled(colliderWasOn);
  return verdict;
}

const BlendCheck::Verdict& RemovalTarget::PreviewCheckInternal(BlendCheck& check) {
  if (!_isActive || !_prepared) {
    check.Clear();
    return check.verdict();
  }
  return CheckInto(check, true, false);
}

// Leaves _lastCheckTime alone, so the interval in Update is not disturbed and BlendCue, which
// compares that stamp with the current time, does not take this for a regular check.
const BlendCheck::Verdict& RemovalTarget::CheckNowInternal(bool everyPoint) {
  if (!_isActive || !_prepared) {
    _blendCheck.Clear();
    return _blendCheck.verdict();
  }
  return RunCheck(everyPoint);
}

bool RemovalTarget::BlendsNowInternal() {
  if (!_isActive || !_prepared) {
    // Only the verdict is emptied here. The receiver set stays, so asking a target whose removal
    // has begun does not take away the receivers found for it.
    _blendCheck.Clear();
    return false;
  }
  return RunCheck(false, true).blended;
}

bool RemovalTarget::RemovableNowInternal() {
  if (!BlendsNowInternal()) return false;
  // The extended set lasts until the next RunCheck, which clears it.
  PropagateReceivers();
  return true;
}

void RemovalTarget::Update() {
  if (!_isActive) return;
  // Without an orbit camera a target never checks by itself; the Internal methods still can. The
  // camera must have rested for at least MinStillTimeBeforeActivation.
  if (!_cameraOrbit || _cameraOrbit->timeSinceLastMove < MinStillTimeBeforeActivation) return;
  float now = Time::time();
  // The offset shortens each wait: with 0.5 s between checks and an offset of 0.2 s, the next
  // check is due 0.3 s after the last.
  if ((now - _lastCheckTime) + _checkTimeRandomOffset < timeBetweenChecks) return;
  _lastCheckTime = now;
  const BlendCheck::Verdict& verdict = RunCheck();
  const bool partially = verdict.partly;
  const bool blends = verdict.blended;

  // Feedback is given only when the partial state changes, so the particles and shadow tweens are
  // not restarted at every check while it holds.
  if (partially && !_partiallyBlends) {
    if (auto* ps = _referenceParticleSystem.Get()) ps->Stop();
    BlendShadows();
  } else if (!partially && _partiallyBlends) {
    if (auto* ps = _referenceParticleSystem.Get()) ps->Play();
    UnblendShadows();
  }
  _partiallyBlends = partially;

  if (!blends) return;
  // Switched off before the events go out: this target is subscribed to the first one itself, and
  // listeners should already find it inactive. It also keeps Update from triggering a second
  // removal.
  _isActive = false;
  // Has to precede the event, which hands the set itself to its listeners by reference.
  PropagateReceivers();
  StartCoroutine(RemovalSequence());
  MaterialTweens::Float(_material, "_GeometryVisibility", 0.0f, 0.15f);
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, this, _currentReceiverRenderers);
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
}

// Breadth-first walk from the receivers the rays hit to linked surfaces of the target's colour. It
// reads _material, so it may run only on a prepared target; both callers reach it after a check
// that blends.
void RemovalTarget::PropagateReceivers() {
  std::deque<Renderer*> queue;
  for (const auto& r : _currentReceiverRenderers)
    if (Renderer* p = r.Get()) queue.push_back(p);
  ReceiverSet found;
  Color own = Utils::GetColor(*_material);
  while (!queue.empty()) {
    Renderer* q = queue.front();
    queue.pop_front();
    auto* link = q->gameObject()->GetComponent<BackgroundLink>();
    // A surface without links remains a receiver but leads no further.
    if (!link) continue;
    for (auto& adj : link->adjacentObjects) {
      GameObject* go = adj.Get();
      if (!go) continue;
      Renderer* r = go->GetComponent<Renderer>();
      if (!r) continue;
      auto m = r->material();
      if (!m || !m->HasProperty("_Color")) continue;
      // Compared with the target's colour, not with the neighbour the walk came from, so small
      // differences cannot add up along a chain of surfaces.
      if (Utils::SquaredRgbDistance(m->GetColor("_Color"), own) >= Utils::kSameColorThreshold) continue;
      // Only a surface new to the set is queued, which ends the walk when links form a circle. A
      // starting receiver can be reached and queued once more, with no harm to the result.
      if (found.Add(Handle<Renderer>(r))) queue.push_back(r);
    }
  }
  for (const auto& r : found) _currentReceiverRenderers.Add(r);
}

float RemovalTarget::SecondsUntilColoursSettleInternal() const {
  // The removal sequence: a 0.4 s blend of the flashing parts first when
  // there is a secondary object, then 1 s colour tweens, or the colour
  // spread, which sets the colour when its radius has grown.
  const float wait = nextColorReference ? 0.4f : 0.0f;
  // With the default durations the spread takes 1.5 + 0.5 = 2 s, so the result is 2.4 s with a
  // secondary object and 2 s without. A spread of 0.2 + 0.5 s would lose to the 1 s tweens.
  return wait + std::max(1.0f, _DissolveAnimationDuration + ExtraDissolveAnimationDuration);
}

bool RemovalTarget::HasPossibleReceivers() {
  if (!_material) return false;  // never prepared: it cannot be removed
  // Groups are alternatives, while the members of one group must all blend. With groups {A, B} and
  // {C}, where only B fails, the first group is rejected and the second gives true. Without any
  // group the answer is false.
  for (auto& group : receiverGroups) {
    bool all = true;
    for (auto& r : group.receivers)
      if (!Utils::IsBlendingSeamlessly(*_material, r.Get())) all = false;
    if (all) return true;
  }
  return false;
}
