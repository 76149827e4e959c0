#include "game/devtools/FreshWorld.h"

#include "engine/core/Random.h"
#include "game/core/GameStatics.h"

using namespace engine;

std::unique_ptr<Runtime> FreshWorld::Make(const Options& options) {
  // Before the runtime: a static may hold an object of the last one.
  GameStatics::ResetAll();
  auto rt = std::make_unique<Runtime>();
  Prepare(*rt, options);
  return rt;
}

void FreshWorld::Prepare(Runtime& rt, const Options& options) {
  GameStatics::ResetAll();
  if (!options.assetsRoot.empty()) rt.SetAssetsRoot(options.assetsRoot);
  EngineServices::Install(rt, options.services);
  Random::InitState(options.seed);
}
