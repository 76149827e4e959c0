// A shipped level played by its recorded solution from its first moments on,
// before the level has counted its targets (2.5 s in): the early removals
// are not counted, and the level completes once, when its last target goes;
// the last-removal sound plays for that removal only.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/E2eSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/devtools/AutoplayDriver.h"
#include "game/quote/Quote.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

struct Watch {
  std::vector<float> removals;
  std::vector<size_t> leftAtCompletion;
  double completedAt = -1;
  void Removed() { removals.push_back(Time::time()); }
  void Completed() {
    completedAt = Time::unscaledTimeAsDouble();
    size_t left = 0;
    for (RemovalTarget* t : Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>()) left += t->IsActive();
    leftAtCompletion.push_back(left);
  }
};

}  // namespace

TEST(EarlyMoves, RemovalsBeforeTheCountCompleteNothing) {
  GameStatics::ResetAll();
  Quote::_SkipNextStart = true;
  LogCapture log;
  Watch watch;
  {
    Runtime rt;
    rt.SetAssetsRoot(SourcePath("assets"));
    EngineServices::Install(rt);
    Subscription removed = GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Listen(&watch, &Watch::Removed);
    Subscription completed = GameEvents::OnLevelCompleteRegistered.Listen(&watch, &Watch::Completed);
    SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadFile(SourcePath("assets/scenes/Level1.json")));
    AutoplayDriver::Options options;
    options.startDelay = 0.2f;  // the first move at once, long before the count
    options.maxLevels = 1;
    AutoplayDriver driver(rt, options);
    for (int f = 0; f < 60 * 40 && !driver.finished(); ++f) rt.Step(1 / 60.f);
    EXPECT_EQ(driver.status(), AutoplayDriver::kCompleted) << driver.message();
    // Some frames more: nothing completes again.
    for (int f = 0; f < 60 * 3; ++f) rt.Step(1 / 60.f);

    // The removals before the count sound like any other; the cue of the
    // last target plays once, in the frame the level completes.
    std::vector<const PlayRecord*> last = AudioSystem::Current()->Silent()->PlaysOf("LastTargetRemoved");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NEAR(last[0]->startTime, watch.completedAt, 1.5 / 60);
    size_t ordinary = 0;
    for (const char* clip : {"TargetRemoved1", "TargetRemoved2", "TargetRemoved3", "TargetRemoved4"})
      ordinary += AudioSystem::Current()->Silent()->PlaysOf(clip).size();
    EXPECT_GE(ordinary, 1u) << "the removals before the last played no sound";
  }
  ASSERT_FALSE(watch.removals.empty());
  EXPECT_LT(watch.removals.front(), 2.5f) << "the first move must come before the count";
  ASSERT_EQ(watch.leftAtCompletion.size(), 1u);
  EXPECT_EQ(watch.leftAtCompletion[0], 0u);
  GameStatics::ResetAll();
}
