/*
 * Registers the component and, at start, logs the moves of the assigned solution, run by run.
 */
#include "game/solutions/Walkthrough.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/solutions/LevelSolution.h"

QUINDLE_REGISTER_COMPONENT(Walkthrough)

void Walkthrough::VisitFields(engine::FieldVisitor& v) { v.Field("Solution", Solution); }

void Walkthrough::Start() {
  // Without a solution nothing is logged.
  if (!Solution) return;
  for (const LevelRun& run : Solution->runs)
    for (const auto& move : run.moves) {
      engine::Log::Info(move.target.nameText());
      engine::Log::Info(move.target.hashText());
    }
}
