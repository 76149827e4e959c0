#pragma once
// ObjectInternal: the scene module's hold on an Object's life block (ending
// it when the object is destroyed, handing it to the frame tasks that watch
// it). Not for game code.
#include <memory>

#include "engine/core/Object.h"

namespace engine {

struct ObjectInternal {
  static const std::shared_ptr<ObjectLife>& Life(const Object& o) { return o.life(); }
  // Every handle to `o` turns empty from now on.
  static void MarkDestroyed(Object& o) { o.MarkDestroyed(); }
};

}  // namespace engine
