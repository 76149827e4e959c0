#include "game/level/LevelProgressController.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tween.h"
#include "engine/core/Tweens.h"
#include "engine/input/Input.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/Transform.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/effects/PostProcessingController.h"
#include "game/level/GameController.h"
#include "game/ui/MenuLevelItem.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/TutorialController.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelProgressController)

void LevelProgressController::VisitFields(FieldVisitor& v) { v.Field("_LogActiveTargets", _LogActiveTargets); }

namespace {
// The handler the bus holds must be one function per instance, so the
// virtual HandleTargetRemoved is reached through this non-virtual member.
}

void LevelProgressController::OnEnable() {
  GameEvents::OnLevelInitializeDelayFinished.Subscribe(this, &LevelProgressController::InitializeTargets);
  GameEvents::OnQuoteTweenOutFinished().Subscribe(this, &LevelProgressController::InitializeTargets);
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Subscribe(this, &LevelProgressController::HandleTargetRemoved);
}

void LevelProgressController::OnDisable() {
  GameEvents::OnLevelInitializeDelayFinished.Unsubscribe(this, &LevelProgressController::InitializeTargets);
  GameEvents::OnQuoteTweenOutFinished().Unsubscribe(this, &LevelProgressController::InitializeTargets);
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Unsubscribe(this, &LevelProgressController::HandleTargetRemoved);
}

void LevelProgressController::InitializeTargets() {
  // Only targets still to be removed: one removed before this count (its
  // object stays active for 0.4 s) or one that could not prepare is not
  // counted, so the count is what the removals still to come will take.
  _allTargets.clear();
  for (RemovalTarget* t : Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>())
    if (t->IsActive()) _allTargets.emplace_back(t);
  _numTargetsLeft = static_cast<int32_t>(_allTargets.size());
}

void LevelProgressController::HandleTargetRemoved() {
  // A level completes once, on the removal of the last counted target. A
  // removal with nothing counted (before the count, or after completion)
  // takes nothing.
  if (_completed || _numTargetsLeft <= 0) return;
  _numTargetsLeft -= 1;
  if (_numTargetsLeft > 0) return;
  if (auto* tutorial = Runtime::Current()->scenes().FindObjectOfType<TutorialController>()) {
    int next = tutorial->_currentStageIndex + 1;
    if (next < static_cast<int>(tutorial->_Stages.size())) {
      int n = 0;
      if (GameObject* c = tutorial->_Stages[static_cast<size_t>(next)]._Container.Get())
        n = static_cast<int>(c->GetComponentsInChildren<RemovalTarget>(true).size());
      Log::Info("Tutorial stage " + std::to_string(next) + " of " + std::to_string(tutorial->_Stages.size()) +
                " finished: adding " + std::to_string(n) + " targets of the next stage (inactive ones included)");
      _numTargetsLeft += n;
      return;
    }
  }
  _completed = true;
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  // The game controller keeps the progress; a level started on its own
  // keeps its completion itself.
  if (!GameController::IsPresentInternal()) GameController::SaveCompletionWithoutControllerInternal();
  CompleteLevel();
}

void LevelProgressController::CompleteLevel() {
  SceneManager& scenes = Runtime::Current()->scenes();
  if (auto* orbit = scenes.FindObjectOfType<CameraMouseOrbit>()) {
    orbit->interactable = false;
    orbit->autoMovement = true;
    float sx = orbit->autoSpeedX, sy = orbit->autoSpeedY, sd = orbit->autoSpeedDistance;
    orbit->autoSpeedX = orbit->autoSpeedY = orbit->autoSpeedDistance = 0;
    Handle<CameraMouseOrbit> h(orbit);
    GameObject* link = orbit->gameObject();
    auto drive = [&](float CameraMouseOrbit::*field, float to) {
      Tweens::To([h, field] { return h ? (*h).*field : 0.0f; },
                 [h, field](float v) {
                   if (h) (*h).*field = v;
                 },
                 to, 2.0f)
          .SetEase(Ease::InCubic)
          .SetLink(link);
    };
    drive(&CameraMouseOrbit::autoSpeedX, sx);
    drive(&CameraMouseOrbit::autoSpeedY, sy);
    drive(&CameraMouseOrbit::autoSpeedDistance, sd);
  }
  int i = 0;
  for (MeshRenderer* r : scenes.FindObjectsOfType<MeshRenderer>()) {
    float delay = std::pow(0.5f * static_cast<float>(i), 0.4f);
    MaterialTweens::Float(r->material(), "_Emission", 1.0f, 0.4f).SetDelay(delay);
    ++i;
  }
  if (auto* bloom = scenes.FindObjectOfType<PostProcessingController>()) bloom->FadeInBloom();
  else Log::Error("Can't find PostProcessingController.");
  Tweens::DelayedCall(4.0f, [] {
    GameEvents::Invoke(GameEvents::OnLevelCompleteAnimationFinished);
    // A tutorial moves on by itself.
    if (!GameController::IsPresentInternal() && !Runtime::Current()->scenes().FindObjectOfType<TutorialController>())
      GameController::LeaveLevelWithoutControllerInternal();
  });
}

void LevelProgressController::Update() {
  if (Input::GetKey(KeyCode::W) && Input::GetKey(KeyCode::I) && Input::GetKey(KeyCode::N) && _numTargetsLeft >= 1 &&
      !_completed) {
    _numTargetsLeft = 0;
    _completed = true;
    CompleteLevel();
  }
}

namespace {

std::string Hex(const Color& c) {
  const Color32 c32 = c.ToColor32();
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c32.r, c32.g, c32.b);
  return buf;
}

// What the target's last blending check said, in a few words.
std::string LastCheckText(const BlendCheck::Verdict& v) {
  if (v.partCount == 0) return "not checked yet";
  const int looked = static_cast<int>(v.samples.size());
  const std::string seen = std::to_string(v.Count(BlendCheck::Outcome::Match)) + " of " + std::to_string(looked) +
                           " points looked at see its colour";
  switch (v.kind()) {
    case BlendCheck::Kind::Blended: return "blends";
    case BlendCheck::Kind::Partly: return "partly blends (" + seen + ")";
    case BlendCheck::Kind::Occluded: return "too many points hidden (" + seen + ")";
    case BlendCheck::Kind::OutOfView: return "partly out of view (" + seen + ")";
    case BlendCheck::Kind::Unblended: return "does not blend (" + seen + ")";
  }
  return "";
}

}  // namespace

void LevelProgressController::VisitOperations(OperationVisitor& v) {
  v.Operation("LogActiveTargetsRequested", &LevelProgressController::LogActiveTargetsRequested);
}

void LevelProgressController::LogActiveTargetsRequested() {
  auto targets = Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>();
  Log::Info("Level has " + std::to_string(targets.size()) + " (" + std::to_string(_numTargetsLeft) +
            " seen) removal targets:");
  // One line a target: its name first, then what tells it from its
  // neighbours (colour, place) and how its last check went.
  for (RemovalTarget* t : targets) {
    if (!t->IsActive()) continue;
    const Vector3 p = t->transform()->position();
    char where[96];
    std::snprintf(where, sizeof where, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    const std::string colour = t->ownMaterial() ? Hex(t->primaryColor()) : std::string("none yet");
    Log::Info("\t" + t->gameObject()->name() + ": colour " + colour + ", at " + where + ", last check " +
              LastCheckText(t->blendVerdict()));
  }
}
