/*
 * Each frame compares the main camera's pose with the previous frame's and drops every cue when it
 * moved or no camera exists. Otherwise it walks the scene's removal targets, turns a verdict left
 * by a check in this same frame into a cue kind, and writes kind and strength to the target's own
 * material. The map of cues carries kind and start time from one check to the next. This step has
 * to run after the targets' Update, or the time stamps would not match.
 */
#include "game/targets/BlendCue.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(BlendCue)

BlendCue::Kind BlendCue::KindOf(const BlendCheck::Verdict& v) {
  using O = BlendCheck::Outcome;
  if (v.blended || v.partCount == 0 || v.parts[0].fully) return Kind::None;
  // Every point that met a surface saw the target's colour or the target.
  if (v.Count(O::Mismatch) > 0 || v.Count(O::NoHit) > 0 || v.Count(O::NoSurface) > 0 || v.Count(O::Match) == 0)
    return Kind::None;
  // Asked before occlusion, so a target that is both cut off by the view and too hidden gets the
  // out-of-view cue.
  if (v.Count(O::OutOfView) > 0) return Kind::OutOfView;
  if (v.parts[0].occlusionExceeded) return Kind::InFront;
  return Kind::None;
}

BlendCue::Kind BlendCue::CueOf(const RemovalTarget* target) const {
  auto it = _cues.find(const_cast<RemovalTarget*>(target));
  return it == _cues.end() ? Kind::None : it->second.kind;
}

void BlendCue::Show(RemovalTarget* t, Kind kind, float strength) {
  Material* m = t->ownMaterial();
  // There is no material until the target's Start has set it up.
  if (!m) return;
  m->SetFloat("_BlendCue", static_cast<float>(kind));
  m->SetFloat("_BlendCueStrength", strength);
  if (kind == Kind::InFront) {
    auto* filter = t->gameObject()->GetComponent<MeshFilter>();
    if (filter && filter->sharedMesh()) {
      const Bounds& b = filter->sharedMesh()->bounds();
      m->SetVector("_BlendCueBoxMin", Vector4(b.min(), 0));
      m->SetVector("_BlendCueBoxMax", Vector4(b.max(), 0));
    }
  }
}

void BlendCue::ClearAll() {
  // The keys are raw pointers and may dangle, so the target is reached through its handle, which
  // is empty once the target is gone.
  for (auto& [t, cue] : _cues)
    if (cue.kind != Kind::None && cue.target) Show(cue.target.Get(), Kind::None, 0);
  _cues.clear();
}

void BlendCue::LateUpdate() {
  // Gone the moment the camera moves, whoever moves it.
  Camera* cam = Camera::main();
  if (!cam) return ClearAll();
  const Vector3 position = cam->transform()->position();
  const Quaternion rotation = cam->transform()->rotation();
  // An easing camera creeps by ever smaller steps; below these it is still.
  const bool moved = _cameraKnown && (glm::length(position - _cameraPosition) > kStillDistance ||
                                      glm::length(Rotation::Forward(rotation) - Rotation::Forward(_cameraRotation)) >
                                          kStillTurn);
  // Stored every frame, so the test is between neighbouring frames. The first frame has nothing to
  // compare with and counts as still.
  _cameraPosition = position, _cameraRotation = rotation, _cameraKnown = true;
  if (moved) return ClearAll();

  const float now = Time::time();
  for (RemovalTarget* t : Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>()) {
    Cue& cue = _cues[t];
    cue.target = Handle<RemovalTarget>(t);
    if (!t->IsActive()) {
      if (cue.kind != Kind::None) Show(t, Kind::None, 0);
      cue.kind = Kind::None;
      continue;
    }
    // A fresh verdict only in the frame of the target's own check.
    if (t->lastCheckTimeInternal() == now && t->lastCheckTimeInternal() > 0) {
      // The stamp is 0 before the first check, hence the extra test above: at game time 0 it would
      // match without any check.
      const Kind kind = KindOf(t->blendVerdict());
      // A repeated verdict of the same kind leaves the start time alone, so the fade does not
      // begin again at each check.
      if (kind != cue.kind) {
        if (kind == Kind::None) Show(t, Kind::None, 0);
        else
          Log::Info("BlendCue: " + t->gameObject()->name() +
                    (kind == Kind::InFront ? ": something in front" : ": partly out of view"));
        cue.kind = kind;
        cue.since = now;
      }
    }
    if (cue.kind == Kind::None) continue;
    // After 0.15 s the fade stands at 0.5, from 0.3 s on at 1. The pulse factor is 0 at the start,
    // 1 after 0.8 s and 0 again at 1.6 s.
    float strength = std::min(1.0f, (now - cue.since) / kFadeIn);
    if (cue.kind == Kind::OutOfView)
      strength *= 0.5f - 0.5f * std::cos(2 * kPi * (now - cue.since) / kPulsePeriod);
    Show(t, cue.kind, strength);
  }
  // Targets gone from the scene.
  for (auto it = _cues.begin(); it != _cues.end();)
    it = it->second.kind == Kind::None ? _cues.erase(it) : std::next(it);
}

void BlendCue::OnDestroy() { ClearAll(); }
