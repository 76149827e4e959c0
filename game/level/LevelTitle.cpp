/*
 * Exposes a level's own title as a scene field and looks it up for the active scene, where the
 * first non-empty title found wins.
 */
#include "game/level/LevelTitle.h"

#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelTitle)

void LevelTitle::VisitFields(FieldVisitor& v) { v.Field("title", title); }

std::string LevelTitle::OfActiveScene() {
  Runtime* rt = Runtime::Current();
  if (!rt || !rt->scenes().activeScene()) return {};
  for (LevelTitle* t : rt->scenes().FindObjectsOfType<LevelTitle>(true))
    if (!t->title.empty()) return t->title;
  return {};
}
