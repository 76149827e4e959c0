/*
 * Copies a live removal into names, hashes, mesh names and two camera angles while the scene
 * objects can still be asked, and compares two such records by their hashes.
 */
#include "game/solutions/SolutionTargetRemovalMove.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

SolutionTargetRemovalMove::SolutionTargetRemovalMove(RemovalTarget* removed, const ReceiverSet& receiverRenderers,
                                                     const CameraMouseOrbit* orbit) {
  // The removed target is read unchecked, so it must not be null; a null orbit just leaves both
  // angles at 0.
  GameObject* go = removed->gameObject();
  target = LevelObject(go->name(), Utils::MakeHashRobust(go->transform()));
  if (orbit) {
    inputX = orbit->InputX();
    inputY = orbit->InputY();
  }
  for (const auto& ref : receiverRenderers) {
    Renderer* r = ref.Get();
    // A reference that yields no renderer is dropped, so there can be fewer receivers than the set
    // held.
    if (!r) continue;
    GameObject* rg = r->gameObject();
    std::string mesh = "none";
    if (auto* f = rg->GetComponent<MeshFilter>())
      mesh = f->sharedMesh() ? f->sharedMesh()->name() : std::string("none");
    receivers.emplace_back(rg->name(), Utils::MakeHashRobust(rg->transform()), mesh);
  }
}

bool SolutionTargetRemovalMove::Equal(const SolutionTargetRemovalMove& a, const SolutionTargetRemovalMove& b) {
  if (a.target.hashText() != b.target.hashText()) return false;
  // The search below runs only from a to b, so without this test [A] would equal [A, B]. Order is
  // free: [A, B] equals [B, A].
  if (a.receivers.size() != b.receivers.size()) return false;
  for (const LevelObject& x : a.receivers) {
    bool found = false;
    for (const LevelObject& y : b.receivers)
      if (x.hashText() == y.hashText()) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}
