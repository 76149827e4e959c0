// RemovalTarget: set-up, the per-frame blending check and receiver search.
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
#include "game/core/GameStatics.h"
#include "game/core/Utils.h"
#include "game/targets/BackgroundLink.h"
#include "game/targets/UsedMaterialProvider.h"
#include "engine/render/MaterialTweens.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(RemovalTarget)

QUINDLE_GAME_STATICS_RESET(RemovalTarget) {
  // These three are shared by all targets. With the material empty, the next Start searches for a
  // provider again; with the damping NaN, it reads the orbit's value again.
  RemovalTarget::_usedMaterial.reset();
  RemovalTarget::_cameraDamping = std::numeric_limits<float>::quiet_NaN();
  RemovalTarget::_rendererCache.clear();
}

void RemovalTarget::VisitFields(FieldVisitor& v) {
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

// Finds the renderer on the transform's own object and remembers the answer, a null one included,
// so repeated ray hits skip the component lookup. The sweep of dead entries runs before an insert
// at sizes 256, 512, 1024 and so on: 256 & 255 is 0, while 300 & 299 is not.
Renderer* RemovalTarget::GetRenderer(Transform* t) {
  if (!t) return nullptr;
  Handle<Transform> key(t);
  auto it = _rendererCache.find(key);
  if (it != _rendererCache.end()) return it->second.Get();
  Renderer* r = t->gameObject()->GetComponent<Renderer>();
  // Entries of transforms that are gone keep their life blocks: drop them
  // whenever the cache has doubled, so scene after scene does not grow it.
  if (const size_t n = _rendererCache.size(); n >= 256 && (n & (n - 1)) == 0)
    std::erase_if(_rendererCache, [](const auto& entry) { return !entry.first; });
  _rendererCache.emplace(std::move(key), Handle<Renderer>(r));
  return r;
}

ParticleSystem* RemovalTarget::referenceParticleSystem() const { return _referenceParticleSystem.Get(); }

namespace {

// Relative share of the hit distance within which a hit counts as lying at
// the vertex rather than in front of it (0.1 mm at 10 units).
constexpr float kOcclusionSlack = 1e-5f;

// Vertex colours of a mesh renderer's extra stream when it has one, else of
// the mesh itself (empty when the mesh has none).
std::vector<Color32> VertexMask(GameObject* go, const Mesh* mesh) {
  // The extra stream wins even when it holds no colours; the mask is then empty and masks out no
  // vertex.
  if (auto* mr = go->GetComponent<MeshRenderer>())
    if (mr->additionalVertexStreams) return mr->additionalVertexStreams->colors32();
  return mesh ? mesh->colors32() : std::vector<Color32>{};
}

}  // namespace

// Collects from the object and its children; a null object gives an empty list. With
// skipParticles, renderers that sit beside a particle system are left out.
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
  // Parts may overlap, for instance when a flashing part lies under the colour reference; this
  // list keeps a renderer from being reported twice.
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

// Caches what the checks need: mesh vertices, masks, materials, colours and the camera. It then
// sets up the particles and flashing parts and subscribes to the events last. An unusable target
// leaves before _prepared is set, which keeps WouldBlendNowInternal from running a check and
// OnDestroy from unsubscribing.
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
  _checkTimeRandomOffset = Random::SharedRange(0.0f, timeBetweenChecks);
  if (useVertexColors) {
    _colors32 = VertexMask(gameObject(), _mesh.get());
    _hasColors32 = true;
  }
  _viewport = Rect(0, 0, 1, 1);
  _material = renderer->material();
  _camera = Handle<Camera>(Camera::main());
  if (Camera* cam = _camera.Get()) _cameraOrbit = Handle<CameraMouseOrbit>(cam->gameObject()->GetComponent<CameraMouseOrbit>());
  // NaN means not read yet: the first target that finds an orbit stores its damping, and later
  // targets leave the shared value alone.
  if (std::isnan(_cameraDamping) && _cameraOrbit) _cameraDamping = _cameraOrbit->damping;
  _primaryColor = Utils::GetColor(*_material);
  _primaryColorShadow = Utils::GetColorShadow(*_material);

  GameObject* secondary = nextColorReference.Get();
  if (secondary) {
    if (auto* sf = secondary->GetComponent<MeshFilter>(); sf && sf->sharedMesh()) {
      // Without this flag RunCheck judges the target by its own vertices alone.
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

  // Shared by all targets, so the scene is searched only while no material has been found.
  if (!_usedMaterial) {
    if (auto* provider = Runtime::Current()->scenes().FindObjectOfType<UsedMaterialProvider>())
      _usedMaterial = provider->usedMaterial;
  }

  // The two lists run in parallel: entry i of _shadowColors is the starting shadow colour of
  // material i. Every push to one needs a push to the other.
  _shadowMaterials.clear();
  _shadowColors.clear();
  _shadowMaterials.push_back(_material);
  _shadowColors.push_back(_material->GetColor("_ColorShadow"));
  std::vector<Renderer*> gathered = GatherRenderers(secondary, true);
  for (auto& part : flashingParts) {
    auto more = GatherRenderers(part.Get(), true);
    gathered.insert(gathered.end(), more.begin(), more.end());
  }
  for (Renderer* r : gathered) {
    // A material without this property has no shadow colour to store, so it enters neither list.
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
        // The instance was created just above, so these factors are applied once to its starting
        // values and do not build up.
        ps->main.startSize *= particleScale;
        ps->velocityOverLifetime.y *= particleScale;
      }
    }
    StartTweeningFlashingParts();
  }

  GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &RemovalTarget::HandleAnyTargetRemoveTriggered);
  GameEvents::OnHintProvided.Subscribe(this, &RemovalTarget::HandleHintProvided);
  // Set only after both subscriptions exist, since OnDestroy takes it as the sign that there is
  // something to unsubscribe.
  _prepared = true;
}

void RemovalTarget::OnDestroy() {
  if (!_prepared) return;
  GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &RemovalTarget::HandleAnyTargetRemoveTriggered);
  GameEvents::OnHintProvided.Unsubscribe(this, &RemovalTarget::HandleHintProvided);
}

// Tests the target's vertices against what lies behind them and refills _currentReceiverRenderers
// with the matching surfaces met. The result is true only if the target and, when it has a mesh,
// the colour reference blend fully. Without a camera both results are false and the receiver set
// stays empty.
bool RemovalTarget::RunCheck(bool& partially) {
  Collider* col = _collider.Get();
  bool colliderWasOn = col && col->enabled();
  // The rays run from the camera through the target's own vertices; with this collider on, they
  // would hit the target instead of the surface behind it.
  if (col) col->set_enabled(false);
  _currentReceiverRenderers.Clear();
  bool fully = false;
  partially = false;
  Camera* cam = _camera.Get();
  if (cam) {
    CheckBackgroundBlending(transform(), _verts, _hasColors32 ? &_colors32 : nullptr, cam, 10, fully, partially);
    // The colour reference is tested only after the target itself has passed. Its partial result
    // is dropped: partially describes the target's own mesh.
    if (fully && nextColorReference && _hasSecondaryMesh) {
      bool fully2 = false, partially2 = false;
      CheckBackgroundBlending(nextColorReference->transform(), _vertsSecondary,
                              _hasColors32Secondary ? &_colors32Secondary : nullptr, cam, 10, fully2, partially2);
      fully = fully2;
    }
  }
  // Restores the earlier state instead of switching the collider on, so one that was disabled
  // stays disabled.
  if (col) col->set_enabled(colliderWasOn);
  return fully;
}

// Runs a real check outside the timed one, so it replaces the current receivers. For an inactive
// or unprepared target it returns false and leaves *partially untouched.
bool RemovalTarget::WouldBlendNowInternal(bool* partially) {
  if (!_isActive || !_prepared) return false;
  bool p = false;
  bool fully = RunCheck(p);
  if (partially) *partially = p;
  return fully;
}

// On success the receivers are widened to linked neighbours, just as Update does before a removal,
// so the set matches what the event would carry.
bool RemovalTarget::RemovableNowInternal() {
  if (!WouldBlendNowInternal()) return false;
  PropagateReceivers();
  return true;
}

// Runs a check only when the target is active, the camera has rested long enough and the interval
// has passed. Changes of the partial state switch particles and shadows; a full blend starts the
// removal.
void RemovalTarget::Update() {
  if (!_isActive) return;
  if (!_cameraOrbit || _cameraOrbit->timeSinceLastMove < MinStillTimeBeforeActivation) return;
  float now = Time::time();
  // The random offset shortens this target's interval, which spreads the targets' checks over
  // time: with 0.5 s between checks and an offset of 0.2 s, a check may follow after 0.3 s.
  if ((now - _lastCheckTime) + _checkTimeRandomOffset < timeBetweenChecks) return;
  _lastCheckTime = now;
  bool partially = false;
  bool blends = RunCheck(partially);

  // Only a change of state acts here, so particles and shadows are not restarted by each check
  // that gives the same answer.
  if (partially && !_partiallyBlends) {
    if (auto* ps = _referenceParticleSystem.Get()) ps->Stop();
    BlendShadows();
  } else if (!partially && _partiallyBlends) {
    if (auto* ps = _referenceParticleSystem.Get()) ps->Play();
    UnblendShadows();
  }
  _partiallyBlends = partially;

  if (!blends) return;
  // Cleared before anything else, so that no later Update or WouldBlendNowInternal checks this
  // target again.
  _isActive = false;
  // Must come before the event below, which hands out _currentReceiverRenderers.
  PropagateReceivers();
  StartCoroutine(RemovalSequence());
  MaterialTweens::Float(_material, "_GeometryVisibility", 0.0f, 0.15f);
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, this, _currentReceiverRenderers);
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
}

// Sends a ray from the camera through sampled vertices and compares the surface hit with the
// target's material. A first, dense pass stops at the first vertex that rules out a full blend; a
// second, sparse pass runs to its end and counts matches for the partial result. A failure in
// either pass denies the full blend. Both passes share the samples, so no vertex is cast twice in
// a check.
void RemovalTarget::CheckBackgroundBlending(Transform* container, const std::vector<Vector3>& vertices,
                                            const std::vector<Color32>* colors32, Camera* cam,
                                            int partialBlendTraversalStepMultiplier, bool& fullyBlends,
                                            bool& partiallyBlends) {
  const int n = static_cast<int>(vertices.size());
  int occluded = 0;
  int matches = 0;
  bool outOfView = false, noHit = false, noRenderer = false, occlusionExceeded = false, mismatch = false;
  Transform* self = transform();
  const Matrix4x4& toWorld = container->localToWorldMatrix();

  enum class Verdict { OutOfView, NoHit, NoRenderer, OwnPart, Occluded, OccludedExceeded, Match, Mismatch };

  // The rays go to the physics in batches, which trace rays from one camera
  // together. Every ray of the second pass below is needed, so those are cast
  // first in one batch; the first pass may stop early, so its other rays are
  // cast a packet at a time as it reaches them.
  const int step = std::max(1, vertexTraversalStep);
  // With a traversal step of 3 and a multiplier of 10, the sparse pass takes every 30th vertex,
  // all of which lie on the dense pass's grid. The lower bound of 1 keeps the loops advancing when
  // a step is 0 or negative.
  const int step2 = std::max(1, partialBlendTraversalStepMultiplier * step);
  // A new stamp marks every sample of an earlier check as not prepared.
  if (_samples.size() < static_cast<size_t>(n)) _samples.resize(static_cast<size_t>(n));
  // When the counter wraps to 0, old stamps could equal new ones and pass off stale samples as
  // prepared; so all are zeroed and counting resumes at 1.
  if (++_sampleStamp == 0) {
    for (Sample& s : _samples) s.stamp = 0;
    _sampleStamp = 1;
  }
  const uint32_t stamp = _sampleStamp;
  std::vector<Sample>& samples = _samples;
  std::vector<Vector3>& origins = _rayOrigins;
  std::vector<Vector3>& directions = _rayDirections;
  std::vector<int>& pending = _pendingSamples;
  origins.clear();
  directions.clear();
  pending.clear();
  // Nothing moves the camera while the check runs.
  const Camera::Snapshot view = cam->TakeSnapshot();
  // Computes a sample once per check and returns true only if it queued a ray. An out-of-view
  // vertex is stamped but gets no ray. Entry k of origins, directions and pending must belong to
  // the same vertex, because cast assigns the hits by position.
  auto prepare = [&](int i) {
    Sample& s = samples[static_cast<size_t>(i)];
    if (s.stamp == stamp) return false;
    s.stamp = stamp;
    s.hit.reset();
    s.point = Vec::MultiplyPoint3x4(toWorld, vertices[static_cast<size_t>(i)]);
    Vector3 v = view.WorldToViewportPoint(s.point);
    // The lower edges count as inside and the upper ones as outside: with the full viewport, x = 0
    // is in view and x = 1 is not.
    s.inView = !(v.x < _viewport.x || v.x >= _viewport.x + _viewport.width || v.y < _viewport.y ||
                 v.y >= _viewport.y + _viewport.height);
    if (!s.inView) return false;
    s.ray = view.ViewportPointToRay(v);
    origins.push_back(s.ray.origin);
    directions.push_back(s.ray.direction);
    pending.push_back(i);
    return true;
  };
  auto cast = [&] {
    if (pending.empty()) return;
    Physics::RaycastBatch(origins, directions, _rayHits);
    for (size_t k = 0; k < pending.size(); ++k) samples[static_cast<size_t>(pending[k])].hit = _rayHits[k];
    origins.clear();
    directions.clear();
    pending.clear();
  };
  // The surfaces a check meets are few, and none changes while it runs: each
  // is compared with the target's material once per check.
  struct Seen {
    Renderer* renderer;
    bool blends;
  };
  constexpr size_t kSeenMax = 8;
  Seen seen[kSeenMax];
  size_t seenCount = 0;
  auto blendsWith = [&](Renderer* r) {
    for (size_t k = 0; k < seenCount; ++k)
      if (seen[k].renderer == r) return seen[k].blends;
    bool b = Utils::IsBlendingSeamlessly(*_material, r);
    // Once eight surfaces are stored, further ones are compared anew at each hit: slower, but with
    // the same answer.
    if (seenCount < kSeenMax) seen[seenCount++] = {r, b};
    return b;
  };
  auto skippedByColor = [&](int i) {
    return colors32 && static_cast<int>(colors32->size()) > i && (*colors32)[static_cast<size_t>(i)].g != 0;
  };
  for (int i = 0; i < n; i += step2) prepare(i);
  cast();

  // Gives the verdict for one vertex, casting a packet first if its ray is not prepared. It also
  // records matching surfaces as receivers and counts occluded vertices, so a call has side
  // effects.
  auto classify = [&](int i) -> Verdict {
    if (samples[static_cast<size_t>(i)].stamp != stamp) {
      constexpr int kPacket = 16;
      // Looks ahead from i until 16 rays are queued. With steps 1 and 10, no mask and everything
      // in view, the miss at vertex 1 queues 1 to 9 and 11 to 17, since 10 is already prepared;
      // the next miss is at 18.
      for (int j = i, queued = 0; j < n && queued < kPacket; j += step)
        if (!skippedByColor(j) && prepare(j)) ++queued;
      cast();
    }
    const Sample& sample = samples[static_cast<size_t>(i)];
    if (!sample.inView) return Verdict::OutOfView;
    const Vector3& p = sample.point;
    const Ray& ray = sample.ray;
    if (!sample.hit) return Verdict::NoHit;
    const RaycastHit& hit = *sample.hit;
    Collider* hc = Physics::ColliderOf(hit);
    if (_rayHitLog && hc) _rayHitLog->push_back(hc->gameObject());
    Renderer* r = hc ? GetRenderer(hc->transform()) : nullptr;
    if (!r) return Verdict::NoRenderer;
    bool m = blendsWith(r);
    if (m) _currentReceiverRenderers.Add(Handle<Renderer>(r));
    Transform* rt = r->transform();
    // A hit within the target's own hierarchy, above or below it, counts neither as a match nor as
    // a failure.
    if (rt->IsChildOf(self) || self->IsChildOf(rt)) return Verdict::OwnPart;
    // A surface the vertex lies on is its background: the two distances are
    // computed differently and differ by float rounding there, so only a
    // hit clearly in front of the vertex hides it.
    const float slack = kOcclusionSlack * (1.0f + hit.distance);
    // At a hit distance of 10 the slack is 0.00011: a vertex at 10.00005 still lies on the
    // surface, while one at 10.001 is hidden by it.
    if (glm::length(p - ray.origin) > hit.distance + slack) {
      ++occluded;
      // The share is taken of all n vertices and must exceed the threshold: with 200 vertices and
      // a threshold of 0.25, the 50th occluded verdict is still tolerated and the 51st is not.
      if (static_cast<double>(occluded) / static_cast<double>(n) > targetOcclusionThreshold)
        return Verdict::OccludedExceeded;
      return Verdict::Occluded;
    }
    return m ? Verdict::Match : Verdict::Mismatch;
  };

  for (int i = 0; i < n; i += step) {
    if (skippedByColor(i)) continue;
    Verdict verdict = classify(i);
    bool stop = true;
    switch (verdict) {
      case Verdict::OutOfView: outOfView = true; break;
      case Verdict::NoHit: noHit = true; break;
      case Verdict::NoRenderer: noRenderer = true; break;
      case Verdict::OccludedExceeded: occlusionExceeded = true; break;
      case Verdict::Mismatch: mismatch = true; break;
      // Matches, own parts and tolerated occlusions let the dense pass go on.
      default: stop = false; break;
    }
    if (stop) break;
  }

  for (int i = 0; i < n; i += step2) {
    switch (classify(i)) {
      case Verdict::OutOfView: outOfView = true; break;
      case Verdict::NoHit: noHit = true; break;
      case Verdict::NoRenderer: noRenderer = true; break;
      case Verdict::OccludedExceeded: occlusionExceeded = true; break;
      // Matches are counted in this pass alone, so a single matching vertex of the sparse sample
      // makes the target blend partially.
      case Verdict::Match: ++matches; break;
      case Verdict::Mismatch: mismatch = true; break;
      default: break;
    }
  }

  fullyBlends = !(outOfView || noHit || noRenderer || occlusionExceeded || mismatch);
  partiallyBlends = matches > 0;
}

// Spreads breadth-first from the surfaces the rays met, along BackgroundLink neighbours whose
// colour is close enough to the target's. Newly found surfaces are collected in found and merged
// at the end.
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
    // A surface without a link stays a receiver but leads no further.
    if (!link) continue;
    for (auto& adj : link->adjacentObjects) {
      GameObject* go = adj.Get();
      if (!go) continue;
      Renderer* r = go->GetComponent<Renderer>();
      if (!r) continue;
      auto m = r->material();
      if (!m || !m->HasProperty("_Color")) continue;
      // Each neighbour is compared with the target's colour, not with the surface that led to it,
      // so small differences cannot add up along a chain.
      if (Utils::SquaredRgbDistance(m->GetColor("_Color"), own) >= Utils::kSameColorThreshold) continue;
      // Add succeeds only the first time, so links that point back to each other cannot keep the
      // loop running.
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
  // With a reference object and dissolve times summing to 0.7 s the result is 0.4 + 1.0 = 1.4 s;
  // with a sum of 1.5 s it is 1.9 s.
  return wait + std::max(1.0f, _DissolveAnimationDuration + ExtraDissolveAnimationDuration);
}

// One group whose receivers all blend with the target's material is enough. A group with no
// receivers passes, while a target with no groups gives false.
bool RemovalTarget::HasPossibleReceivers() {
  if (!_material) return false;  // never prepared: it cannot be removed
  for (auto& group : receiverGroups) {
    bool all = true;
    for (auto& r : group.receivers)
      if (!Utils::IsBlendingSeamlessly(*_material, r.Get())) all = false;
    if (all) return true;
  }
  return false;
}
