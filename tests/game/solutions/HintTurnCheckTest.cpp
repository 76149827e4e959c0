// The hint turn weighs each stop short of the hinted view by asking whether
// any target would blend there. It asks for the verdict alone (the check
// that stops at the first point that decides it). Over a grid of views of
// shipped rooms that answer is the whole check's, for fewer rays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "e2e/E2eSupport.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/devtools/FreshWorld.h"
#include "game/devtools/OrbitSnap.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

TEST(HintTurnCheck, TheVerdictAloneAnswersAsTheWholeCheckInShippedRooms) {
  long long wholeRays = 0, aloneRays = 0;
  double wholeSeconds = 0, aloneSeconds = 0;
  int asked = 0, blended = 0;
  using Clock = std::chrono::steady_clock;
  for (const char* level : {"Level1", "Level3", "Level9", "Level13", "Level20"}) {
    SCOPED_TRACE(level);
    std::unique_ptr<Runtime> rt = FreshWorld::Make(SourcePath("assets"));
    std::unique_ptr<Scene> scene = SceneLoader::LoadByName(level);
    ASSERT_NE(scene, nullptr);
    SceneManagerInternal::SetActiveScene(rt->scenes(), std::move(scene));
    for (int i = 0; i < 180; ++i) rt->Step(1 / 60.f);  // the room is in and its targets ready
    CameraMouseOrbit* orbit = OrbitSnap::MainOrbit();
    ASSERT_NE(orbit, nullptr);
    const std::vector<RemovalTarget*> targets = rt->scenes().FindObjectsOfType<RemovalTarget>();
    ASSERT_FALSE(targets.empty());
    for (float pitch : {5.0f, 25.0f, 45.0f, 70.0f})
      for (float yaw = 0; yaw < 360; yaw += 15) {
        OrbitSnap::Apply(*orbit, yaw, pitch);
        for (RemovalTarget* t : targets) {
          // Each way timed on its own, the two taking turns at going first.
          auto ask = [&](bool verdictOnly, long long& rays, double& seconds) {
            const long long r0 = t->blendRaysCastInternal();
            const auto t0 = Clock::now();
            const bool b = verdictOnly ? t->BlendsNowInternal() : t->CheckNowInternal().blended;
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            rays += t->blendRaysCastInternal() - r0;
            return b;
          };
          bool whole, alone;
          if (asked % 2) {
            whole = ask(false, wholeRays, wholeSeconds);
            alone = ask(true, aloneRays, aloneSeconds);
          } else {
            alone = ask(true, aloneRays, aloneSeconds);
            whole = ask(false, wholeRays, wholeSeconds);
          }
          EXPECT_EQ(alone, whole) << t->gameObject()->name() << " from yaw " << yaw << ", pitch " << pitch;
          ++asked;
          blended += whole;
        }
      }
  }
  // Both answers occur, so the agreement means something.
  EXPECT_GT(blended, 5);
  EXPECT_LT(blended, asked);
  EXPECT_LT(aloneRays, wholeRays);
  std::printf("%d checks (%d blend): whole check %lld rays, %.1f ms; verdict alone %lld rays, %.1f ms\n", asked,
              blended, wholeRays, wholeSeconds * 1e3, aloneRays, aloneSeconds * 1e3);
}
