/*
 * Holds one level in a headless runtime and treats it as a graph of states that can be saved,
 * restored and expanded. Load comes first, since it builds the numbered tables of objects, colour
 * slots, renderers and targets that the rest refers to by index. Expand puts a state in place, has
 * CandidatesOf look for views that make the remaining targets blend, and plays each view out to
 * get a child state. Two caches spare repeated work, one for single checks and one for a target's
 * whole search, and both compare against what TakeOff last recorded about the live world.
 */
#include "tools/solve/SolverWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <tuple>

#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/quote/Quote.h"
#include "game/core/ReceiverSet.h"
#include "game/core/Utils.h"
#include "game/devtools/FreshWorld.h"
#include "game/devtools/OrbitSnap.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// One key per view, from the bits of its two angles (memcpy, not
// std::bit_cast: the browser build's standard library lacks it).
uint64_t ViewKey(float yaw, float pitch) {
  // Yaw takes the upper 32 bits and pitch the lower, so two views share a key only if both angles
  // have the same bits. 0 and -0 therefore count as two views, which costs a repeated check and
  // changes no answer.
  uint32_t y, p;
  std::memcpy(&y, &yaw, sizeof y);
  std::memcpy(&p, &pitch, sizeof p);
  return uint64_t{y} << 32 | p;
}

// The colour properties that belong to a state. A change to another property would be neither
// saved, restored nor told apart by Key.
constexpr const char* kColorProperties[] = {"_Color", "_ColorShadow", "_TopColor", "_BottomColor"};

// fmod keeps the sign of its argument, so a negative rest needs one more turn: -450 gives -90 and
// then 270.
float WrapYaw(float y) {
  y = std::fmod(y, 360.0f);
  if (y < 0) y += 360.0f;
  return y;
}

// Parents come before their children, and inactive objects are taken too. This order fixes the
// index an object has in _objects and so its place in a Snapshot.
void Collect(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i)->gameObject(), out);
}

}  // namespace

SolverWorld::SolverWorld() = default;

// The body runs before the members are destroyed, so the runtime goes while the tables that refer
// into it still exist.
SolverWorld::~SolverWorld() { _rt.reset(); }

bool SolverWorld::Load(const SolverOptions& options, std::string& error) {
  _o = options;
  // Ends the old world before Make builds the next; with the assignment alone both would exist for
  // a while.
  _rt.reset();
  _rt = FreshWorld::Make(_o.assetsRoot);
  Quote::_SkipNextStart = true;  // play, and so the search, starts after the quote
  // A scene file, when given, wins over a scene name.
  std::unique_ptr<Scene> scene =
      _o.sceneFile.empty() ? SceneLoader::LoadByName(_o.sceneName) : SceneLoader::LoadFile(_o.sceneFile);
  if (!scene) {
    error = "the scene " + (_o.sceneFile.empty() ? _o.sceneName : _o.sceneFile) + " could not be loaded";
    return false;
  }
  SceneManagerInternal::SetActiveScene(_rt->scenes(), std::move(scene));
  const float dt = 1.0f / _o.fps;
  // One frame starts everything; nothing checks before the camera has rested.
  _rt->Step(dt);
  _orbit = OrbitSnap::MainOrbit();
  if (!_orbit) {
    error = "the scene has no main camera with a CameraMouseOrbit";
    return false;
  }
  // Without clampAngle the pitch limits keep the values they had before.
  if (_orbit->clampAngle) _pitchMin = _orbit->yMinLimit, _pitchMax = _orbit->yMaxLimit;
  // Runs after a single frame, so it sees the level before the start has removed anything. It also
  // puts the camera back, so the frames that follow play from the level's own view.
  FindQuietStart();
  // Counts from 1 because one frame has already been stepped: 3 s at 60 fps is 180 frames, 179 of
  // them here.
  for (int i = 1, n = static_cast<int>(std::lround(_o.startupSeconds * _o.fps)); i < n; ++i) _rt->Step(dt);

  for (GameObject* root : _rt->scenes().activeScene()->rootObjects()) Collect(root, _objects);
  for (size_t i = 0; i < _objects.size(); ++i) _objectIndex[_objects[i]] = static_cast<int>(i);
  _slotsOfObject.assign(_objects.size(), {});
  for (Renderer* r : _rt->scenes().FindObjectsOfType<Renderer>(true)) {
    // Numbered before the material test, so a renderer without a material still has an index when
    // a removal names it as a receiver.
    _rendererIndex[r] = static_cast<int>(_renderers.size());
    _renderers.push_back(r);
    if (!r->sharedMaterial()) continue;
    std::shared_ptr<Material> m = r->material();  // the own copy the game recolours
    int object = _objectIndex.at(r->gameObject());
    for (const char* p : kColorProperties)
      if (m->HasProperty(p)) {
        // A material can fill several slots: one with _TopColor and _BottomColor gives two, which
        // are eight floats in a Snapshot.
        _slotsOfObject[static_cast<size_t>(object)].push_back(static_cast<int>(_slots.size()));
        _slots.push_back({m, p, object});
      }
  }
  for (RemovalTarget* t : _rt->scenes().FindObjectsOfType<RemovalTarget>(true))
    if (!t->IsActive()) _goneAtStart.push_back(t->gameObject()->name());
  // The position in _targets is the target number used from here on. Targets that the start
  // removed, or that are disabled, get none and are never searched.
  for (RemovalTarget* t : _rt->scenes().FindObjectsOfType<RemovalTarget>())
    if (t->enabled() && t->IsActive()) {
      _targets.push_back(t);
      _targetObject.push_back(_objectIndex.at(t->gameObject()));
    }
  // Keeps one renderer per object. BlendsFrom compares it with the renderer a check reports and
  // does not keep the check when they differ.
  _rendererOfObject.assign(_objects.size(), nullptr);
  for (size_t i = 0; i < _objects.size(); ++i) _rendererOfObject[i] = _objects[i]->GetComponent<Renderer>();
  _cache.assign(_targets.size(), {});
  _known.assign(_targets.size(), {});
  if (_targets.empty()) {
    error = "the scene has no active removal target after its start";
    return false;
  }
  return true;
}

// Tests the level's own start view and, when that is loud, looks over the grid for the best quiet
// one. If the grid has none, _startQuiet is false and the quiet angles stay as they were.
void SolverWorld::FindQuietStart() {
  _startYaw = WrapYaw(_orbit->InputX());
  _startPitch = _orbit->InputY();
  std::vector<RemovalTarget*> targets = _rt->scenes().FindObjectsOfType<RemovalTarget>();
  // Quiet: no target blends from the view nor from the views one grid step
  // around it, so a hand at rest there removes nothing.
  // Neighbouring views share their neighbours: each view is checked once.
  std::unordered_map<uint64_t, bool> loud;
  auto blendsAt = [&](float y, float p) {
    // Wrapping comes before the lookup so that views across the seam share an entry: one step of 5
    // left of 0 is -5, which becomes 355, the same key as the grid's own 355.
    y = WrapYaw(y);
    auto [it, added] = loud.try_emplace(ViewKey(y, p), false);
    if (!added) return it->second;
    Snap(y, p);
    for (RemovalTarget* t : targets)
      if (t->BlendsNowInternal()) return it->second = true;
    return false;
  };
  // Tests the view and its four neighbours. At a pitch limit the clamp can turn a neighbour into
  // the view itself, which is then answered from the map.
  auto quiet = [&](float y, float p) {
    const float around[5][2] = {{0, 0}, {_o.yawStep, 0}, {-_o.yawStep, 0}, {0, _o.pitchStep}, {0, -_o.pitchStep}};
    for (auto& a : around)
      if (blendsAt(y + a[0], std::clamp(p + a[1], _pitchMin, _pitchMax))) return false;
    return true;
  };
  // The transform is kept besides the two angles, because the search moves the camera and the end
  // must put back both.
  const Transform* cam = _orbit->transform();
  const Vector3 position = cam->position();
  const Quaternion rotation = cam->rotation();
  bool startQuiet = quiet(_startYaw, _startPitch);
  if (!startQuiet) {
    // The nearest view on the grid from which nothing blends, not even in part.
    // Views looking neither along the floor nor straight down show a room
    // best; they come first.
    float best = 1e9f;
    // Degrees outside the band from 20 to 65, zero within it. Each weighs 1e4 in the distance
    // below, so a pitch of 15 costs 50000, more than the 32400 of a yaw half a turn away.
    auto far = [](float p) { return p < 20 ? 20 - p : (p > 65 ? p - 65 : 0.0f); };
    for (float p = _pitchMin; p <= _pitchMax + 1e-3f; p += _o.pitchStep)
      for (float y = 0; y < 360; y += _o.yawStep) {
        // The yaw difference goes the short way round: from 350 to 10 it is -340 + 540 = 200, and
        // 200 - 180 = 20.
        float dy = std::fabs(std::fmod(y - _startYaw + 540.0f, 360.0f) - 180.0f), dp = p - _startPitch;
        float d = dy * dy + dp * dp + 1e4f * far(p);
        // The cheap distance test comes before quiet, which may cast rays for up to five views. Of
        // equally near views the first one found stays.
        if (d >= best) continue;
        if (quiet(y, p)) best = d, _quietYaw = y, _quietPitch = p;
      }
  }
  _startQuiet = startQuiet;
  // Back where the level put the camera.
  _orbit->SetRotation(_startYaw, _startPitch);
  _orbit->transform()->SetPositionAndRotation(position, rotation);
}

// Records each object's own flag, not whether it shows in the hierarchy, since the own flag is
// what SetActive can put back. Values follow the order of _objects and _slots, so a Snapshot has
// meaning only for the world that made it.
SolverWorld::Snapshot SolverWorld::Save() const {
  Snapshot s;
  s.active.reserve(_objects.size());
  for (GameObject* go : _objects) s.active.push_back(go->activeSelf() ? 1 : 0);
  s.colors.reserve(_slots.size() * 4);
  for (const Slot& slot : _slots) {
    Color c = slot.material->GetColor(slot.property);
    s.colors.insert(s.colors.end(), {c.r, c.g, c.b, c.a});
  }
  return s;
}

// Writes just what differs from the live world, so moving between similar states touches few
// objects. The camera is not part of a state and stays where it is.
void SolverWorld::Restore(const Snapshot& s) {
  for (size_t i = 0; i < _objects.size() && i < s.active.size(); ++i)
    if (_objects[i]->activeSelf() != (s.active[i] != 0)) _objects[i]->SetActive(s.active[i] != 0);
  for (size_t i = 0; i < _slots.size() && 4 * i + 3 < s.colors.size(); ++i) {
    const float* v = &s.colors[4 * i];
    Color c = _slots[i].material->GetColor(_slots[i].property);
    if (c.r != v[0] || c.g != v[1] || c.b != v[2] || c.a != v[3])
      _slots[i].material->SetColor(_slots[i].property, Color(v[0], v[1], v[2], v[3]));
  }
}

// Colours are rounded to steps of 1/4096 and stored as two bytes, low byte first, so tiny rounding
// differences seldom split one state into two. For example 1.0 becomes 4096, the bytes 0x00 and
// 0x10. Within one world all keys have the same length, so flags and colours cannot be mistaken
// for each other.
std::string SolverWorld::Key(const Snapshot& s) {
  std::string key(s.active.begin(), s.active.end());
  key.reserve(key.size() + s.colors.size() * 2);
  for (float f : s.colors) {
    const int q = static_cast<int>(std::lround(f * 4096.0f));
    key.push_back(static_cast<char>(q & 0xff));
    key.push_back(static_cast<char>((q >> 8) & 0xff));
  }
  return key;
}

// Asks the hierarchy, so a target under a hidden parent counts as gone although its own flag is
// still set.
bool SolverWorld::Present(int target) const {
  return _objects[static_cast<size_t>(_targetObject[static_cast<size_t>(target)])]->activeInHierarchy();
}

int SolverWorld::RemainingTargets() const {
  int n = 0;
  for (size_t t = 0; t < _targets.size(); ++t)
    if (Present(static_cast<int>(t))) ++n;
  return n;
}

// Lost means that targets are left and none of them has a possible receiver. With no target left
// the answer is false, since that state is a win.
bool SolverWorld::FailObserverSaysLost() const {
  bool left = false;
  for (size_t t = 0; t < _targets.size(); ++t) {
    if (!Present(static_cast<int>(t))) continue;
    left = true;
    if (_targets[t]->HasPossibleReceivers()) return false;
  }
  return left;
}

long long SolverWorld::rays() const {
  long long n = 0;
  for (RemovalTarget* t : _targets) n += t->blendRaysCastInternal();
  return n;
}

const std::string& SolverWorld::TargetName(int target) const {
  return _targets[static_cast<size_t>(target)]->gameObject()->name();
}

// Wraps the yaw but passes the pitch on as it is, so callers keep it within the limits. It does
// not update the view BlendsFrom remembers, which is why CandidatesOf clears _snapped first.
void SolverWorld::Snap(float yaw, float pitch) { OrbitSnap::Apply(*_orbit, WrapYaw(yaw), pitch); }

// Prepares the caches for the state now live and must run again after the state changes, before
// Off, BlendsWith or Holds are asked. Objects take one bit each, rounded up to whole words: 70
// objects need two, and object 69 is bit 5 of the second.
void SolverWorld::TakeOff() {
  _off.assign((_objects.size() + 63) / 64, 0);
  for (size_t i = 0; i < _objects.size(); ++i)
    if (!_objects[i]->activeInHierarchy()) _off[i / 64] |= uint64_t{1} << (i % 64);
  _blendsNow.assign(_targets.size() * _objects.size(), -1);
  // A new stamp outdates all answers in _holds at once. Should the counter wrap to 0, the old
  // stamps are cleared, so none of them can match a stamp that is used again.
  if (++_stateStamp == 0) {
    std::fill(_holdsStamp.begin(), _holdsStamp.end(), 0);
    _stateStamp = 1;
  }
}

// True when everything hidden then is hidden now; further objects may have gone since. Hidden 0110
// then and 0111 now passes, while 0101 now fails because one object is back and might stand in a
// line of sight.
bool SolverWorld::NothingBack(const OffSet& offThen) const {
  for (size_t w = 0; w < offThen.size(); ++w)
    if (offThen[w] & ~_off[w]) return false;
  return true;
}

// Compares colours without the camera, once per target and object in a state; -1 marks a pair not
// asked yet. A target without a material of its own blends with nothing.
bool SolverWorld::BlendsWith(int target, int object) {
  int8_t& b = _blendsNow[static_cast<size_t>(target) * _objects.size() + static_cast<size_t>(object)];
  if (b < 0) {
    const Material* own = _targets[static_cast<size_t>(target)]->ownMaterial();
    b = own && Utils::IsBlendingSeamlessly(*own, _rendererOfObject[static_cast<size_t>(object)]) ? 1 : 0;
  }
  return b != 0;
}

// A kept check still answers for this state if nothing has come back, the surfaces it met are
// still there, and those whose colour mattered give the same blending answer. A new colour alone
// does not spoil it. The result is kept under the stamp, as many views share one entry.
bool SolverWorld::Holds(int known) {
  const size_t i = static_cast<size_t>(known);
  if (_holdsStamp[i] == _stateStamp) return _holds[i] != 0;
  const KnownCheck& k = _checksKept[i];
  bool holds = NothingBack(k.offThen);
  for (size_t m = 0; holds && m < k.met.size(); ++m) {
    const KnownCheck::Met& met = k.met[m];
    holds = !Off(met.object) && (!met.colourMatters || BlendsWith(k.target, met.object) == met.blends);
  }
  _holdsStamp[i] = _stateStamp;
  _holds[i] = holds ? 1 : 0;
  return holds;
}

// Answers one check from memory if it can, else by moving the camera and asking the game. A cell
// of 0 or more names a grid view; -1 means a view off the grid, found by its exact angles. The
// deciding objects are added to hits either way.
bool SolverWorld::BlendsFrom(int target, int cell, float yaw, float pitch, std::vector<GameObject*>& hits) {
  ++_checks;
  Known& known = _known[static_cast<size_t>(target)];
  std::vector<int>& here = cell >= 0 ? known.grid[static_cast<size_t>(cell)] : known.other[ViewKey(yaw, pitch)];
  for (auto it = here.rbegin(); it != here.rend(); ++it)
    if (Holds(*it)) {
      ++_knownUsed;
      const KnownCheck& k = _checksKept[static_cast<size_t>(*it)];
      // A remembered answer must log its objects as well, or Remember would store a search that
      // does not know what it depends on.
      for (const KnownCheck::Met& m : k.met) hits.push_back(_objects[static_cast<size_t>(m.object)]);
      return k.blended;
    }
  // Targets are asked one after another from the same view, so one snap serves them all.
  if (!_snapped || _viewYaw != yaw || _viewPitch != pitch) Snap(yaw, pitch);
  _viewYaw = yaw, _viewPitch = pitch, _snapped = true;
  RemovalTarget* t = _targets[static_cast<size_t>(target)];
  const bool blended = t->BlendsNowInternal();
  const BlendCheck::Verdict& v = t->blendVerdict();
  // The verdict alone: the surfaces that decided it are the ones to log,
  // since only they can change it.
  for (const BlendCheck::Surface& s : v.surfaces)
    if (s.object) hits.push_back(s.object);

  KnownCheck k;
  k.target = target;
  k.offThen = _off;
  k.blended = blended;
  bool keep = true;
  // Notes a surface the answer depends on. One that cannot be tied to a known object and its
  // listed renderer makes the check unfit to keep, as Holds could not test it later.
  auto met = [&](int surface, bool colourMatters) {
    if (surface < 0 || static_cast<size_t>(surface) >= v.surfaces.size()) return void(keep = false);
    const BlendCheck::Surface& s = v.surfaces[static_cast<size_t>(surface)];
    auto it = _objectIndex.find(s.object);
    if (it == _objectIndex.end() || _rendererOfObject[static_cast<size_t>(it->second)] != s.renderer)
      return void(keep = false);
    k.met.push_back({it->second, s.blends, colourMatters});
  };
  // A yes rests on all the surfaces met, each with its colour; a no rests on what made the
  // deciding point fail.
  if (blended) {
    for (size_t i = 0; i < v.surfaces.size(); ++i) met(static_cast<int>(i), true);
  } else if (v.samples.empty()) {
    keep = false;
  } else {
    // The last point looked at is the one that failed the rule.
    const BlendCheck::Sample& last = v.samples.back();
    switch (last.outcome) {
      case BlendCheck::Outcome::OutOfView:  // the view and the target alone decide that
      case BlendCheck::Outcome::NoHit: break;
      case BlendCheck::Outcome::Mismatch: met(last.surface, true); break;
      // Here the presence of the surface decides and not its colour, so recolouring it leaves the
      // entry valid.
      case BlendCheck::Outcome::NoSurface: met(last.surface, false); break;
      case BlendCheck::Outcome::Occluded:
        // All occluded points of the failing part are noted, not the last alone, so the entry
        // lapses as soon as one of those occluders goes.
        for (const BlendCheck::Sample& sample : v.samples)
          if (sample.part == last.part && sample.outcome == BlendCheck::Outcome::Occluded) met(sample.surface, false);
        break;
      default: keep = false;
    }
  }
  // The answer is still returned; it is just not remembered, and a later check asks the game
  // again.
  if (!keep) return blended;
  // Many views are decided alike (the same wall behind, in the same state):
  // one entry serves them all.
  std::sort(k.met.begin(), k.met.end(), [](const KnownCheck::Met& a, const KnownCheck::Met& b) {
    return std::tie(a.object, a.blends, a.colourMatters) < std::tie(b.object, b.blends, b.colourMatters);
  });
  k.met.erase(std::unique(k.met.begin(), k.met.end(),
                          [](const KnownCheck::Met& a, const KnownCheck::Met& b) {
                            return a.object == b.object && a.blends == b.blends && a.colourMatters == b.colourMatters;
                          }),
              k.met.end());
  // The key spells out everything Holds looks at, plus the answer. The sorted surfaces make it
  // independent of the order they were met in. The last byte of each packs two flags: blends
  // without colourMatters is 2, both together 3.
  std::string key(reinterpret_cast<const char*>(k.offThen.data()), k.offThen.size() * sizeof(uint64_t));
  key.push_back(static_cast<char>(k.blended));
  key.append(reinterpret_cast<const char*>(&k.target), sizeof k.target);
  for (const KnownCheck::Met& m : k.met) {
    key.append(reinterpret_cast<const char*>(&m.object), sizeof m.object);
    key.push_back(static_cast<char>(m.blends * 2 + m.colourMatters));
  }
  // The map gives the entry's position in _checksKept. Entries are not removed from there, so the
  // positions stored per view stay good.
  auto [at, added] = _checkIndex.try_emplace(std::move(key), static_cast<int>(_checksKept.size()));
  if (added) {
    _checksKept.push_back(std::move(k));
    // A new entry was measured in the live state, so it is marked as holding there without a test.
    _holdsStamp.push_back(_stateStamp);
    _holds.push_back(1);
  }
  if (std::find(here.begin(), here.end(), at->second) == here.end()) {
    // A view lists at most eight entries and drops its oldest. That removes just the number; other
    // views may still use the entry.
    if (here.size() >= 8) here.erase(here.begin());
    here.push_back(at->second);
  }
  return blended;
}

// Tests a whole search as Holds tests one check, but stricter: each object it met must be as
// present as before and give the same blending answer, since any of them could shift a region. Off
// equal to depActive means the presence has changed.
bool SolverWorld::Valid(int target, const CacheEntry& e) {
  if (!NothingBack(e.offThen)) return false;
  for (size_t k = 0; k < e.deps.size(); ++k) {
    const int object = e.deps[k];
    if (Off(object) == (e.depActive[k] != 0)) return false;
    if (BlendsWith(target, object) != (e.depBlends[k] != 0)) return false;
  }
  return true;
}

// Stores a finished search with the state of all it depends on. The target's own object stays
// first, outside the sorted part. The flags are read from the live world, which is still the
// searched state because a search moves nothing but the camera.
void SolverWorld::Remember(int target, const std::vector<GameObject*>& hits, std::vector<Candidate> candidates) {
  CacheEntry e;
  e.deps.push_back(_targetObject[static_cast<size_t>(target)]);
  for (GameObject* go : hits) {
    auto it = _objectIndex.find(go);
    if (it != _objectIndex.end()) e.deps.push_back(it->second);
  }
  std::sort(e.deps.begin() + 1, e.deps.end());
  e.deps.erase(std::unique(e.deps.begin() + 1, e.deps.end()), e.deps.end());
  for (int object : e.deps) {
    e.depActive.push_back(Off(object) ? 0 : 1);
    e.depBlends.push_back(BlendsWith(target, object) ? 1 : 0);
  }
  e.offThen = _off;
  e.candidates = std::move(candidates);
  auto& list = _cache[static_cast<size_t>(target)];
  if (list.size() >= 64) list.erase(list.begin());
  list.push_back(std::move(e));
}

// Fills out[k] with the views for targets[k], one for each region of the grid where it blends. The
// state to search must already be live. Targets with a valid stored search are answered without a
// check, the others share one pass over the grid.
void SolverWorld::CandidatesOf(const std::vector<int>& targets, std::vector<std::vector<Candidate>>& out) {
  out.assign(targets.size(), {});
  TakeOff();
  // Holds positions in targets, not target numbers.
  std::vector<size_t> missing;
  for (size_t k = 0; k < targets.size(); ++k) {
    bool found = false;
    for (const CacheEntry& e : _cache[static_cast<size_t>(targets[k])])
      if (Valid(targets[k], e)) {
        out[k] = e.candidates;
        found = true;
        break;
      }
    if (!found) missing.push_back(k);
  }
  if (missing.empty()) return;

  // With 5 degree steps and pitch from -80 to 80 this gives 72 columns and 33 rows. The 1e-4 keeps
  // a quotient just under a whole number from losing a row. Columns divide the full turn evenly
  // even if the step does not: a step of 7 gives 51 columns of about 7.06.
  const int nx = std::max(1, static_cast<int>(std::lround(360.0f / _o.yawStep)));
  const int ny = std::max(1, static_cast<int>(std::floor((_pitchMax - _pitchMin) / _o.pitchStep + 1e-4f)) + 1);
  auto yawOf = [&](int i) { return static_cast<float>(i) * 360.0f / static_cast<float>(nx); };
  auto pitchOf = [&](int j) { return std::min(_pitchMax, _pitchMin + static_cast<float>(j) * _o.pitchStep); };
  std::vector<std::vector<GameObject*>> hits(missing.size());
  std::vector<std::vector<char>> grid(missing.size(), std::vector<char>(static_cast<size_t>(nx * ny), 0));
  // Here m is itself a position in targets, while further down it counts along missing. The grid
  // has the same size in each call, so resize keeps the checks already listed.
  for (size_t m : missing)
    _known[static_cast<size_t>(targets[m])].grid.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  // The camera moves only for a check that casts rays.
  _snapped = false;
  // One check of a target from a view; the objects that decided it go to
  // the target's log.
  auto blends = [&](size_t m, int cell, float yaw, float pitch) {
    return BlendsFrom(targets[missing[m]], cell, yaw, pitch, hits[m]);
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      for (size_t m = 0; m < missing.size(); ++m)
        if (blends(m, j * nx + i, yawOf(i), pitchOf(j))) grid[m][static_cast<size_t>(j) * nx + i] = 1;
      for (auto& h : hits) {
        // Keep the logs small: the same few objects come back on every ray.
        if (h.size() > 4096) {
          std::sort(h.begin(), h.end());
          h.erase(std::unique(h.begin(), h.end()), h.end());
        }
      }
    }

  for (size_t m = 0; m < missing.size(); ++m) {
    const std::vector<char>& g = grid[m];
    std::vector<Candidate> candidates;
    std::vector<int> region(g.size(), -1);
    int regions = 0;
    for (int start = 0; start < nx * ny; ++start) {
      if (!g[static_cast<size_t>(start)] || region[static_cast<size_t>(start)] >= 0) continue;
      // One region: 4-neighbours on the grid, the yaw wrapping around. Its
      // most inward cell (farthest from any cell outside it) is the view
      // that survives small differences best.
      std::vector<int> cells;
      std::deque<int> queue{start};
      region[static_cast<size_t>(start)] = regions;
      // Numbers the neighbours of a cell, with -1 beyond the pitch limits. With 72 columns, cell
      // 71 has cell 0 on its right.
      auto neighbours = [&](int c, int nb[4]) {
        int i = c % nx, j = c / nx;
        nb[0] = j * nx + (i + 1) % nx;
        nb[1] = j * nx + (i + nx - 1) % nx;
        nb[2] = j + 1 < ny ? (j + 1) * nx + i : -1;
        nb[3] = j > 0 ? (j - 1) * nx + i : -1;
      };
      while (!queue.empty()) {
        int c = queue.front();
        queue.pop_front();
        cells.push_back(c);
        int nb[4];
        neighbours(c, nb);
        for (int n : nb)
          if (n >= 0 && g[static_cast<size_t>(n)] && region[static_cast<size_t>(n)] < 0) {
            region[static_cast<size_t>(n)] = regions;
            queue.push_back(n);
          }
      }
      // Depth counts steps inward from the region's rim, which is 1; the middle of a 3 by 3 block
      // gets 2. A second breadth-first pass, started from the whole rim at once, reaches each cell
      // by its shortest way.
      std::unordered_map<int, int> depth;
      std::deque<int> frontier;
      for (int c : cells) {
        int nb[4];
        neighbours(c, nb);
        bool edge = false;
        // A pitch limit is no rim, so a region that runs up to it may have its best view right at
        // the limit.
        for (int n : nb)
          if (n >= 0 && !g[static_cast<size_t>(n)]) edge = true;
        if (edge) depth[c] = 1, frontier.push_back(c);
      }
      // No rim means that the target blends from the whole grid. One cell is then made the start,
      // so that the pass below has somewhere to begin.
      if (frontier.empty()) depth[cells.front()] = 1, frontier.push_back(cells.front());
      while (!frontier.empty()) {
        int c = frontier.front();
        frontier.pop_front();
        int nb[4];
        neighbours(c, nb);
        for (int n : nb)
          if (n >= 0 && g[static_cast<size_t>(n)] && !depth.count(n)) {
            depth[n] = depth[c] + 1;
            frontier.push_back(n);
          }
      }
      int best = cells.front();
      for (int c : cells)
        if (depth[c] > depth[best]) best = c;
      float cy = yawOf(best % nx), cp = pitchOf(best / nx);
      if (depth[best] <= 1) {
        // A thin region: look around its cell on the finer grid and take the
        // middle of what blends there.
        double sy = 0, sp = 0;
        int n = 0;
        for (float p = std::max(_pitchMin, cp - _o.pitchStep); p <= std::min(_pitchMax, cp + _o.pitchStep) + 1e-3f;
             p += _o.refineStep)
          for (float y = cy - _o.yawStep; y <= cy + _o.yawStep + 1e-3f; y += _o.refineStep) {
            if (blends(m, -1, y, p)) sy += y, sp += p, ++n;
          }
        if (n > 0) {
          float my = static_cast<float>(sy / n), mp = static_cast<float>(sp / n);
          // The mean of the views that blend need not blend itself, for instance between two
          // separate patches. The grid cell, known to blend, is then kept.
          if (blends(m, -1, my, mp)) cy = my, cp = mp;
        }
      }
      candidates.push_back({WrapYaw(cy), cp});
      ++regions;
    }
    out[missing[m]] = candidates;
    Remember(targets[missing[m]], hits[m], std::move(candidates));
  }
}

// Works out what holding still at one view removes, without stepping frames. It changes the live
// world and leaves it in the resulting state, so the caller saves or restores around it. Both
// loops end because a hidden target is no longer Present.
std::vector<SolverWorld::Removal> SolverWorld::PlayOut(float yaw, float pitch, bool& ambiguous) {
  ambiguous = false;
  Snap(yaw, pitch);
  std::vector<Removal> all;
  for (;;) {
    std::vector<int> round;
    for (;;) {
      // Everything that blends from here now goes at once; then, its removed
      // targets hidden and the old colours still showing, whatever that
      // uncovers.
      std::vector<int> now;
      for (size_t t = 0; t < _targets.size(); ++t) {
        if (!Present(static_cast<int>(t))) continue;
        ++_checks;
        if (_targets[t]->RemovableNowInternal()) now.push_back(static_cast<int>(t));
      }
      if (now.empty()) break;
      for (int t : now) {
        Removal r;
        r.target = t;
        // Receivers are read before anything of this pass is hidden, and the pass is complete
        // before the first target goes, so the outcome does not hang on the order of _targets.
        for (const auto& ref : _targets[static_cast<size_t>(t)]->currentReceiverRenderers())
          if (Renderer* rr = ref.Get()) r.receivers.push_back(_rendererIndex.at(rr));
        all.push_back(std::move(r));
        round.push_back(t);
      }
      for (int t : now) _targets[static_cast<size_t>(t)]->HideAfterRemovalInternal();
    }
    if (round.empty()) break;
    // Removals of one round land their colours close together, in an order
    // the game leaves to the timing of each target's check: when two of them
    // colour one surface differently, the view's outcome is not the level's
    // to promise.
    const Snapshot before = Save();
    // Colours change after the whole round is hidden. They may let more targets blend, which is
    // what the next round looks for.
    for (int t : round) _targets[static_cast<size_t>(t)]->RecolourAfterRemovalInternal();
    if (round.size() > 1) {
      const Snapshot forward = Save();
      Restore(before);
      // Repeats the recolouring backwards from the same start. If one removal paints a wall red
      // and a later one blue, forward ends blue and backward red, so the view is ambiguous. The
      // forward result is then put back, and play goes on from it.
      for (auto it = round.rbegin(); it != round.rend(); ++it)
        _targets[static_cast<size_t>(*it)]->RecolourAfterRemovalInternal();
      if (Save().colors != forward.colors) ambiguous = true;
      Restore(forward);
    }
  }
  return all;
}

// Returns the distinct ways out of a state, and leaves the world in that state again.
std::vector<SolverWorld::Edge> SolverWorld::Expand(const Snapshot& s) {
  Restore(s);
  std::vector<int> remaining;
  for (size_t t = 0; t < _targets.size(); ++t)
    if (Present(static_cast<int>(t))) remaining.push_back(static_cast<int>(t));
  std::vector<std::vector<Candidate>> perTarget;
  CandidatesOf(remaining, perTarget);

  std::vector<Edge> edges;
  std::vector<std::string> keys;
  for (size_t k = 0; k < remaining.size(); ++k)
    for (const Candidate& c : perTarget[k]) {
      // PlayOut has changed the world for the candidate before, so each one starts from a fresh
      // restore.
      Restore(s);
      Edge e;
      e.yaw = c.yaw;
      e.pitch = c.pitch;
      bool ambiguous = false;
      e.removals = PlayOut(c.yaw, c.pitch, ambiguous);
      if (_o.trace) {
        std::string line = "candidate yaw " + std::to_string(c.yaw) + " pitch " + std::to_string(c.pitch) + " for " +
                           TargetName(remaining[k]) + ":";
        for (const Removal& r : e.removals) line += " " + TargetName(r.target);
        _o.trace(line + (ambiguous ? " (left out: the order of its colours is up to timing)" : ""));
      }
      // A view from the search can still remove nothing, because PlayOut asks RemovableNowInternal
      // where the search asked BlendsNowInternal.
      if (e.removals.empty()) continue;
      if (ambiguous) {
        ++_ambiguous;
        continue;
      }
      e.child = Save();
      // The same removals reaching the same state from another view add
      // nothing.
      std::string key = Key(e.child);
      for (const Removal& r : e.removals) {
        // Target 3 with receivers 7 and 9 adds "|3:7,9,". Edges to the same child therefore stay
        // apart when their removals, receivers or order differ.
        key += "|" + std::to_string(r.target) + ":";
        for (int x : r.receivers) key += std::to_string(x) + ",";
      }
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      keys.push_back(std::move(key));
      edges.push_back(std::move(e));
    }
  Restore(s);
  return edges;
}

// The camera is snapped first because the move is built from _orbit. The indices in receivers are
// those Load gave the renderers.
SolutionTargetRemovalMove SolverWorld::MoveOf(const Removal& r, float yaw, float pitch) {
  Snap(yaw, pitch);
  ReceiverSet receivers;
  for (int i : r.receivers) receivers.Add(Handle<Renderer>(_renderers[static_cast<size_t>(i)]));
  return SolutionTargetRemovalMove(_targets[static_cast<size_t>(r.target)], receivers, _orbit);
}
