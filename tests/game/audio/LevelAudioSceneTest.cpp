// The shipped level's own audio, in process: Level1 as the scene file has it
// (the LevelAudio template with its music child) plays its music, keeps it
// playing across a restart's reload, and leaves exactly one set of sound
// effects listening afterwards.
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/audio/AudioFixture.h"
#include "game/audio/MusicController.h"
#include "game/audio/SoundEffectsController.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"

using namespace engine;

class LevelAudioSceneTest : public AudioFixture {};

TEST_F(LevelAudioSceneTest, Level1MusicPlaysOnAcrossARestartAndTheEffectsAreNotDoubled) {
  GameStatics::ResetAll();
  ASSERT_TRUE(rt.scenes().LoadScene("Level1"));
  Run(5);
  auto music = Device().PlaysOf("Level1");
  ASSERT_EQ(music.size(), 1u) << "the scene's music";
  ASSERT_EQ(rt.scenes().FindObjectsOfType<SoundEffectsController>().size(), 1u);

  // The pause menu's restart: the event, then the reload 1.5 s later.
  GameEvents::Invoke(GameEvents::OnLevelRestartTriggered);
  EXPECT_EQ(Device().PlaysOf("LevelRestart").size(), 1u);
  Run(1.5f);
  ASSERT_TRUE(rt.scenes().LoadScene("Level1"));
  Run(4);
  ASSERT_EQ(Device().PlaysOf("Level1").size(), 1u) << "no second start of the music";
  const PlayRecord* theme = Device().PlaysOf("Level1")[0];
  EXPECT_FALSE(theme->stopTime.has_value());
  EXPECT_GT(theme->VolumeAt(Now()), 0.4f);
  EXPECT_EQ(rt.scenes().FindObjectsOfType<MusicController>().size(), 1u);
  EXPECT_EQ(rt.scenes().FindObjectsOfType<SoundEffectsController>().size(), 1u);
  // The reloaded level's start sounds once, from its own effects.
  EXPECT_EQ(Device().PlaysOf("LevelStart").size(), 2u);
  GameStatics::ResetAll();
}
