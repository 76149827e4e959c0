// The sound effects controller: which clip each moment of play sounds, the
// last removal told from the others by the count after it, delayed sounds
// overlapping, the quote's letter sounds and the restart fade.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "game/audio/SoundEffectsController.h"
#include "game/core/GameEvents.h"
#include "game/level/LevelProgressController.h"
#include "game/audio/AudioFixture.h"

using namespace engine;

class SoundEffectsControllerTest : public AudioFixture {
 protected:
  // The level's object as the scenes have it: progress controller, audio
  // source and sound effects together. Every DelayedSound gets a clip named
  // after its field.
  SoundEffectsController* Make(bool progressOnSameObject = true) {
    level = GameObject::Create("Level");
    progress = (progressOnSameObject ? level : GameObject::Create("Progress"))->AddComponent<LevelProgressController>();
    source = level->AddComponent<AudioSource>();
    auto* s = level->AddComponent<SoundEffectsController>();
    s->targetRemovedSounds = {Clip("removed0"), Clip("removed1"), Clip("removed2"), Clip("removed3")};
    s->lastTargetRemovedSound = Clip("lastRemoved");
    s->quoteChunks = {Clip("chunk0", 0.1), Clip("chunk1", 0.1)};
    s->hint.sound = Clip("hint");
    s->quoteAppearStarted.sound = Clip("quoteAppear");
    s->quoteSolveRegistered.sound = Clip("quoteSolve");
    s->quoteSolveSnapFinished.sound = Clip("quoteSnap");
    s->roomAssembleBegin.sound = Clip("assemble");
    s->levelTweenInFinished.sound = Clip("levelStart");
    s->levelCompleteRegistered.sound = Clip("complete");
    s->levelRestartTriggered.sound = Clip("restart", 3);
    s->levelExitManuallyTriggered.sound = Clip("exit");
    Frame();  // first frame: the controller takes its source and subscribes
    return s;
  }
  static void Removal() { GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams); }

  GameObject* level = nullptr;
  LevelProgressController* progress = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(SoundEffectsControllerTest, EachMomentOfPlaySoundsItsOwnClipThroughTheSource) {
  Make();
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* clip;
  };
  const Case cases[] = {
      {"hint with an object", [] { GameEvents::Invoke(GameEvents::OnHintProvided, nullptr); }, "hint"},
      {"quote dismissed", [] { GameEvents::Invoke(GameEvents::OnQuoteReadAndDismissed); }, "hint"},
      {"quote appears", [] { GameEvents::Invoke(GameEvents::OnQuoteAppearStarted); }, "quoteAppear"},
      {"quote solved", [] { GameEvents::Invoke(GameEvents::OnQuoteSolveRegistered, nullptr); }, "quoteSolve"},
      {"snap finished", [] { GameEvents::Invoke(GameEvents::OnQuoteSolveSnappingFinished, 0.3f); }, "quoteSnap"},
      {"room assembles", [] { GameEvents::Invoke(GameEvents::OnLevelAssembleAnimationStarted); }, "assemble"},
      {"level starts", [] { GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished); }, "levelStart"},
      {"level complete", [] { GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered); }, "complete"},
      {"level exit", [] { GameEvents::Invoke(GameEvents::OnLevelExitManuallyTriggered); }, "exit"},
      {"level restart", [] { GameEvents::Invoke(GameEvents::OnLevelRestartTriggered); }, "restart"},
  };
  for (const Case& c : cases) {
    Frame();  // a clip starts at most once per frame ("hint" is two moments)
    Device().ClearRecord();
    c.raise();
    ASSERT_EQ(Plays().size(), 1u) << c.what;
    EXPECT_EQ(Plays()[0].clip, c.clip) << c.what;
    EXPECT_TRUE(Plays()[0].oneShot) << c.what;
  }
}

TEST_F(SoundEffectsControllerTest, ThreeTargetLevelPlaysTheLastRemovalSoundOnlyForTheThird) {
  // Whether the progress controller shares the object or not, its count after
  // each removal decides.
  for (bool sameObject : {true, false}) {
    SCOPED_TRACE(sameObject ? "progress on the same object" : "progress elsewhere");
    Make(sameObject);
    progress->SetNumTargetsLeft(3);
    const std::set<std::string> ordinary{"removed0", "removed1", "removed2", "removed3"};
    for (int i = 0; i < 3; ++i) {
      Frame();
      Device().ClearRecord();
      Removal();
      std::vector<std::string> played = PlayedNames();
      if (i < 2) {
        ASSERT_EQ(played.size(), 1u);
        EXPECT_TRUE(ordinary.count(played[0])) << "removal " << i + 1 << " played " << played[0];
      } else {
        // The completion it announces sounds too (no delay set here).
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, (std::vector<std::string>{"complete", "lastRemoved"}));
      }
    }
    EXPECT_EQ(progress->numTargetsLeft(), 0);
    GameObject::DestroyImmediate(level);
    GameObject::DestroyImmediate(progress->gameObject());
    Frame();
  }
}

TEST_F(SoundEffectsControllerTest, RandomRemovalPickReachesEveryClipAndEmptyListIsSilent) {
  Random::InitState(7);
  const std::uint32_t untouched = Random::SharedNextUInt();
  Random::InitState(7);
  auto* s = Make();
  s->targetRemovedSounds = {Clip("removed0", 0.01), Clip("removed1", 0.01), Clip("removed2", 0.01),
                            Clip("removed3", 0.01)};
  progress->SetNumTargetsLeft(1000);
  std::map<std::string, int> counts;
  for (int i = 0; i < 400; ++i) {
    Frame();  // one removal a frame: a clip starts at most once per frame
    Removal();
  }
  for (const auto& p : Plays()) counts[p.clip]++;
  ASSERT_EQ(counts.size(), 4u);
  for (const auto& [clip, n] : counts) EXPECT_GT(n, 60) << clip;  // about 100 each
  // The picks come from the controller's own generator: the game's shared
  // one (target check offsets, quote flicker) is where it was.
  EXPECT_EQ(Random::SharedNextUInt(), untouched);

  s->targetRemovedSounds.clear();
  Frame();
  Device().ClearRecord();
  Removal();
  EXPECT_TRUE(Plays().empty());
}

TEST_F(SoundEffectsControllerTest, LastRemovalSoundIsOnlyForTheRemovalThatCompletesTheLevel) {
  Make();
  // Before the level has counted its targets the count reads 0 too: these
  // removals leave targets behind and sound like any other.
  const std::set<std::string> ordinary{"removed0", "removed1", "removed2", "removed3"};
  for (int i = 0; i < 2; ++i) {
    Run(0.5f);
    Removal();
  }
  ASSERT_EQ(Plays().size(), 2u);
  for (const auto& p : Plays()) EXPECT_TRUE(ordinary.count(p.clip)) << p.clip;

  progress->SetNumTargetsLeft(1);  // the count, made after the early removals
  Run(0.5f);
  Device().ClearRecord();
  Removal();
  EXPECT_EQ(Device().PlaysOf("lastRemoved").size(), 1u);
  // A target that was already on its way out when the level completed.
  Run(0.5f);
  Device().ClearRecord();
  Removal();
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_TRUE(ordinary.count(Plays()[0].clip)) << Plays()[0].clip;
}

TEST_F(SoundEffectsControllerTest, LettersPlayAFewAtATimeAndOneAFrame) {
  auto* s = Make();
  s->quoteChunks = {Clip("chunkA", 0.3), Clip("chunkB", 0.3)};
  // A dozen letters in the same frame: one sounds.
  for (int i = 0; i < 12; ++i) GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
  EXPECT_EQ(Plays().size(), 1u);
  // One a frame for ten frames: the budget fills, then the rest are skipped
  // until the first letters have rung out.
  for (int i = 0; i < 10; ++i) {
    Frame();
    GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
  }
  EXPECT_EQ(Plays().size(), size_t(SoundEffectsController::kMaxLetterVoices));
  Run(0.3f);
  GameEvents::Invoke(GameEvents::OnQuoteLetterDisappeared);
  EXPECT_EQ(Plays().size(), size_t(SoundEffectsController::kMaxLetterVoices) + 1);
  // Never more letters sounding at once than the budget.
  for (const auto& p : Plays()) {
    int atOnce = 0;
    for (const auto& q : Plays()) atOnce += q.startTime <= p.startTime && q.stopTime.value_or(1e9) > p.startTime;
    EXPECT_LE(atOnce, SoundEffectsController::kMaxLetterVoices) << p.startTime;
  }
}

TEST_F(SoundEffectsControllerTest, DelayedCompletionSoundOverlapsTheLastRemovalSound) {
  auto* s = Make();
  s->levelCompleteRegistered.delay = 0.5f;
  progress->SetNumTargetsLeft(1);
  Run(0.2f);
  const double removedAt = Now();
  Removal();  // the count reaches 0: the progress controller announces completion
  ASSERT_EQ(PlayedNames(), std::vector<std::string>{"lastRemoved"});
  Run(1.0f);
  ASSERT_EQ(PlayedNames(), (std::vector<std::string>{"lastRemoved", "complete"}));
  const PlayRecord& last = Plays()[0];
  const PlayRecord& complete = Plays()[1];
  EXPECT_NEAR(complete.startTime - removedAt, 0.5, 1.5 / 60);
  // Both are one-shots of the same source, on different voices, sounding together.
  EXPECT_NE(last.voice, complete.voice);
  EXPECT_TRUE(!last.stopTime || *last.stopTime > complete.startTime);
}

TEST_F(SoundEffectsControllerTest, DelayedSoundOfAGoneSourceOrUnsetClipPlaysNothing) {
  auto* s = Make();
  s->hint.delay = 0.5f;
  GameEvents::Invoke(GameEvents::OnHintProvided, nullptr);
  GameObject::Destroy(level);
  Run(1.0f);
  EXPECT_TRUE(Plays().empty());

  DelayedSound unset;
  unset.delay = 0;
  GameObject* other = GameObject::Create("Other");
  unset.Play(other->AddComponent<AudioSource>());
  Run(0.1f);
  EXPECT_TRUE(Plays().empty());
}

TEST_F(SoundEffectsControllerTest, FirstDisappearingLetterSilencesAppearingAndPicksASetChunk) {
  auto* s = Make();
  s->quoteChunks = {nullptr, Clip("chunkA", 0.1)};
  // Before any letter vanishes, appearing letters pick at random; the unset
  // entry goes to the source, which ignores it.
  for (int i = 0; i < 20; ++i) GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
  size_t appeared = Plays().size();
  EXPECT_GT(appeared, 0u);
  EXPECT_LT(appeared, 20u);

  // Every disappearing letter sounds (spaced so that the letter budget never
  // skips one), the unset pick replaced by chunkA.
  Run(0.15f);
  Device().ClearRecord();
  for (int i = 0; i < 20; ++i) {
    GameEvents::Invoke(GameEvents::OnQuoteLetterDisappeared);
    Run(0.15f);
  }
  EXPECT_EQ(PlayedNames(), std::vector<std::string>(20, "chunkA"));

  // The room's pieces flicker in with the letters' event: silent now.
  Device().ClearRecord();
  for (int i = 0; i < 10; ++i) GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
  EXPECT_TRUE(Plays().empty());
  EXPECT_FALSE(log.ContainsSubstring("quoteChunks"));
}

TEST_F(SoundEffectsControllerTest, QuoteChunksWithNothingSetSkipWithOneWarning) {
  for (const auto& chunks :
       {std::vector<std::shared_ptr<AudioClip>>{}, std::vector<std::shared_ptr<AudioClip>>{nullptr, nullptr}}) {
    SCOPED_TRACE(chunks.size());
    log.Clear();
    auto* s = Make();
    s->quoteChunks = chunks;
    for (int i = 0; i < 3; ++i) GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
    for (int i = 0; i < 3; ++i) GameEvents::Invoke(GameEvents::OnQuoteLetterDisappeared);
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(log.Count("SoundEffectsController on Level: quoteChunks has no clip set; quote letters play no sound."),
              1u);
    GameObject::DestroyImmediate(level);
    GameObject::DestroyImmediate(progress->gameObject());
    Frame();
  }
}

TEST_F(SoundEffectsControllerTest, RestartFadesTheEffectsOutAfterASecondAndASecondRestartFadesAgain) {
  Make();
  const double t0 = Now();
  GameEvents::Invoke(GameEvents::OnLevelRestartTriggered);
  ASSERT_EQ(PlayedNames(), std::vector<std::string>{"restart"});  // at once, before the fade
  Run(0.95f);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);
  Run(0.3f);
  EXPECT_GT(source->volume(), 0.0f);
  EXPECT_LT(source->volume(), 1.0f);
  Run(0.3f);
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  // The restart sound fades with the source: silent at the end.
  EXPECT_FLOAT_EQ(Plays()[0].VolumeAt(t0 + 1.6), 0.0f);

  // A second restart (the first reload never came) fades again from the
  // volume it finds, and the volume never climbs back.
  source->SetVolume(0.8f);
  GameEvents::Invoke(GameEvents::OnLevelRestartTriggered);
  float lastVolume = source->volume();
  for (int i = 0; i < 100; ++i) {
    Frame();
    EXPECT_LE(source->volume(), lastVolume + 1e-6f);
    lastVolume = source->volume();
  }
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  EXPECT_EQ(Device().PlaysOf("restart").size(), 2u);
}

TEST_F(SoundEffectsControllerTest, DestroyedControllerLeavesEveryHandlerListAsItFoundIt) {
  const size_t removals = GameEvents::OnRemovalTargetRemoveTriggeredNoParams.size();
  const size_t letters = GameEvents::OnQuoteLetterAppeared.size();
  const size_t hints = GameEvents::OnHintProvided.size();
  for (bool letterVanished : {false, true}) {
    Make();
    if (letterVanished) GameEvents::Invoke(GameEvents::OnQuoteLetterDisappeared);
    GameObject::DestroyImmediate(level);
    GameObject::DestroyImmediate(progress->gameObject());
    Frame();
    EXPECT_EQ(GameEvents::OnRemovalTargetRemoveTriggeredNoParams.size(), removals);
    EXPECT_EQ(GameEvents::OnQuoteLetterAppeared.size(), letters);
    EXPECT_EQ(GameEvents::OnHintProvided.size(), hints);
  }
  Device().ClearRecord();
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  GameEvents::Invoke(GameEvents::OnQuoteLetterAppeared);
  EXPECT_TRUE(Plays().empty());
}
