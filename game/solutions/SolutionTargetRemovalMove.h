#pragma once
// One recorded removal: the target, the objects that took its colour, and the
// orbit camera's angles at that moment.
#include <vector>

#include "game/core/ReceiverSet.h"
#include "game/solutions/LevelObject.h"

class RemovalTarget;
class CameraMouseOrbit;

class SolutionTargetRemovalMove {
 public:
  LevelObject target;
  std::vector<LevelObject> receivers;
  float inputX = 0;
  float inputY = 0;

  SolutionTargetRemovalMove() = default;
  // Captures a live removal.
  SolutionTargetRemovalMove(RemovalTarget* removed, const ReceiverSet& receiverRenderers,
                            const CameraMouseOrbit* orbit);

  // Same target hash, as many receivers, and every receiver of a matched by
  // hash in b. Angles, names and mesh names take no part.
  static bool Equal(const SolutionTargetRemovalMove& a, const SolutionTargetRemovalMove& b);
};
