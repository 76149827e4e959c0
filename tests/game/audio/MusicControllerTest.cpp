// The music controller: the stored sound switch, the fade-in from a random
// point, the four fades, and the restart that keeps the playing music alive
// across scene reloads.
#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Preferences.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/audio/MusicController.h"
#include "game/audio/SoundEffectsController.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/audio/AudioFixture.h"
#include "engine/scene/internal/SceneInternal.h"

using namespace engine;

class MusicControllerTest : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    GameStatics::ResetAll();
  }
  void TearDown() override { GameStatics::ResetAll(); }

  // The level's audio as the scenes place it: the effects object with the
  // music below it. `scene` null: the active scene.
  static MusicController* BuildLevelAudio(Scene* scene = nullptr, float volume = 0.6f, bool randomStart = false) {
    GameObject* root = GameObject::Create("LevelAudio", scene);
    root->AddComponent<AudioSource>();
    root->AddComponent<SoundEffectsController>();
    GameObject* music = GameObject::Create("Music", scene);
    music->transform()->SetParent(root->transform(), false);
    auto* source = music->AddComponent<AudioSource>();
    source->clip = Clip("theme", 100);
    source->loop = true;
    source->SetVolume(volume);
    auto* m = music->AddComponent<MusicController>();
    m->startAtRandomPosition = randomStart;
    return m;
  }
  MusicController* Make(float volume = 0.6f, bool randomStart = false) {
    MusicController* m = BuildLevelAudio(nullptr, volume, randomStart);
    Frame();
    return m;
  }
  std::vector<const PlayRecord*> ThemePlays() { return Device().PlaysOf("theme"); }
};

TEST_F(MusicControllerTest, StoredSwitchSetsTheMasterVolumeWhenCreated) {
  struct Case {
    bool present;
    int32_t value;
    float master;
  };
  const Case cases[] = {{false, 0, 1}, {true, 1, 1}, {true, 0, 0}, {true, 3, 1}, {true, -2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present ? std::to_string(c.value) : "absent");
    Preferences::Current().DeleteAll();
    if (c.present) Preferences::Current().SetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, c.value);
    AudioSystem::Current()->SetMasterVolume(c.master > 0 ? 0.0f : 1.0f);  // the opposite
    GameObject::Create("Music")->AddComponent<MusicController>();
    EXPECT_FLOAT_EQ(AudioSystem::Current()->GetMasterVolume(), c.master);
  }
}

TEST_F(MusicControllerTest, SavedStateFollowsTheMasterVolumeWithoutFlushing) {
  auto* m = Make();
  for (float master : {0.0f, 1.0f, 0.0f}) {
    AudioSystem::Current()->SetMasterVolume(master);
    m->SavePersistentAudioState();
    EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, -1), master > 0 ? 1 : 0);
  }
}

TEST_F(MusicControllerTest, FadesInFromSilenceToTheAuthoredVolumeOverFourSeconds) {
  const double t0 = Now();
  Make(0.6f);
  auto plays = ThemePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_FLOAT_EQ(plays[0]->volume, 0.0f);  // never a frame at full volume
  EXPECT_DOUBLE_EQ(plays[0]->offset, 0.0);
  Run(2);
  float mid = plays[0]->VolumeAt(t0 + 2);
  EXPECT_GT(mid, 0.05f);
  EXPECT_LT(mid, 0.55f);
  Run(2.1f);
  EXPECT_NEAR(plays[0]->VolumeAt(Now()), 0.6f, 1e-5);
  EXPECT_FALSE(plays[0]->stopTime.has_value());
}

TEST_F(MusicControllerTest, RandomStartPositionLiesWithinTheClipAndLeavesTheSharedGeneratorAlone) {
  Random::InitState(9);
  const std::uint32_t untouched = Random::SharedNextUInt();
  Random::InitState(9);
  std::vector<double> offsets;
  for (int i = 0; i < 3; ++i) {
    Make(0.6f, true);  // each a frame later than the one before
    offsets.push_back(Plays().back().offset);
  }
  EXPECT_EQ(Random::SharedNextUInt(), untouched);
  for (double o : offsets) {
    EXPECT_GE(o, 0.0);
    EXPECT_LE(o, 100.0);
  }
  EXPECT_NE(offsets[0], offsets[1]);
  EXPECT_NE(offsets[1], offsets[2]);
}

TEST_F(MusicControllerTest, FadesOutAsEachEventAsks) {
  struct Case {
    const char* what;
    std::function<void(MusicController*)> trigger;
    double unchangedFor;  // seconds at the full volume after the trigger
    double silentAfter;   // seconds until the volume is 0
  };
  const Case cases[] = {
      {"level complete", [](MusicController*) { GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered); }, 2.5, 5.5},
      {"level open", [](MusicController*) { GameEvents::Invoke(GameEvents::OnLevelOpenTriggered); }, 0, 1.5},
      {"manual exit", [](MusicController*) { GameEvents::Invoke(GameEvents::OnLevelExitManuallyTriggered); }, 0, 1.0},
      {"FadeOut", [](MusicController* m) { m->FadeOut(); }, 0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MusicController* m = Make(0.6f);
    Run(4.1f);  // faded in
    const PlayRecord& play = Plays().back();
    const double t = Now();
    c.trigger(m);
    Run(static_cast<float>(c.silentAfter) + 0.1f);
    if (c.unchangedFor > 0) {
      EXPECT_NEAR(play.VolumeAt(t + c.unchangedFor - 0.05), 0.6f, 1e-5);
    }
    EXPECT_LT(play.VolumeAt(t + c.silentAfter - 0.3), 0.6f);
    EXPECT_GT(play.VolumeAt(t + c.silentAfter - 0.3), 0.0f);
    EXPECT_FLOAT_EQ(play.VolumeAt(t + c.silentAfter + 0.05), 0.0f);
    GameObject::DestroyImmediate(m->gameObject()->transform()->root()->gameObject());
    Frame();
  }
}

// With a completion sound in the scene, the music dips under it: down to
// kCompleteDuckGain of its volume by the time the sound starts, held there,
// and faded out from the dip (never back up first). A win during the fade-in
// dips as well, without the rise fighting it.
TEST_F(MusicControllerTest, TheMusicDipsUnderTheCompletionSoundAndFadesFromThere) {
  struct Case {
    const char* what;
    float fadedInFor;  // seconds of play before the win
  };
  const Case cases[] = {{"after the rise", 4.1f}, {"during the rise", 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MusicController* m = Make(0.6f);
    auto* effects = m->gameObject()->transform()->root()->gameObject()->GetComponent<SoundEffectsController>();
    effects->levelCompleteRegistered.sound = Clip("complete", 4.8);
    effects->levelCompleteRegistered.delay = 0.8f;
    Run(c.fadedInFor);
    const double t = Now();
    const float before = Plays().front().VolumeAt(t);
    GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
    Run(6);
    const PlayRecord& play = Plays().front();  // read once no sound starts any more
    auto chimes = Device().PlaysOf("complete");
    ASSERT_EQ(chimes.size(), 1u);
    const double chime = chimes[0]->startTime;
    EXPECT_NEAR(chime, t + 0.8, 0.02);
    const float dip = 0.6f * MusicController::kCompleteDuckGain;
    ASSERT_LT(MusicController::kCompleteDuckGain, 0.5f) << "a dip of at least 6 dB";
    EXPECT_NEAR(play.VolumeAt(t + 0.45), std::max(before, 0.0f), 0.05f) << "no dip before it is needed";
    EXPECT_NEAR(play.VolumeAt(chime + 0.02), std::min(before, dip), 0.02f) << "down when the sound starts";
    EXPECT_NEAR(play.VolumeAt(t + 2.45), std::min(before, dip), 1e-4) << "held under it";
    float last = play.VolumeAt(t + 2.45);
    for (double s = t + 2.5; s < t + 5.6; s += 0.1) {
      EXPECT_LE(play.VolumeAt(s), last + 1e-6) << "at " << s - t << " s";
      last = play.VolumeAt(s);
    }
    EXPECT_FLOAT_EQ(play.VolumeAt(t + 5.55), 0.0f);
    GameObject::DestroyImmediate(m->gameObject()->transform()->root()->gameObject());
    Frame();
    Device().ClearRecord();
  }
}

TEST_F(MusicControllerTest, FadeOutDoesNothingUnlessTheSourceIsPlaying) {
  struct Case {
    const char* what;
    std::function<void(AudioSource*)> spoil;
  };
  const Case cases[] = {
      {"stopped", [](AudioSource* s) { s->Stop(); }},
      {"inactive", [](AudioSource* s) { s->gameObject()->SetActive(false); }},
      {"disabled", [](AudioSource* s) { s->set_enabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MusicController* m = Make(0.6f);
    Run(4.1f);
    AudioSource* source = m->audio();
    ASSERT_NE(source, nullptr);
    c.spoil(source);
    m->FadeOut();
    Run(2);
    EXPECT_FLOAT_EQ(source->volume(), 0.6f);
    GameObject::DestroyImmediate(m->gameObject()->transform()->root()->gameObject());
    Frame();
  }
}

TEST_F(MusicControllerTest, RestartKeepsThePlayingMusicAcrossTwoReloads) {
  rt.scenes().SetLoader([](const SceneRequest& r) {
    auto scene = std::make_unique<Scene>(r.name);
    SceneInternal::SuspendLifecycle(*scene) = true;
    BuildLevelAudio(scene.get());
    return scene;
  });
  rt.scenes().sceneExists = [](const std::string&) { return true; };
  rt.scenes().LoadScene("Level");
  Frame();  // the load
  Frame();  // first frame of the scene
  auto controllers = rt.scenes().FindObjectsOfType<MusicController>();
  ASSERT_EQ(controllers.size(), 1u);
  Handle<MusicController> original(controllers[0]);
  Run(5);
  ASSERT_EQ(ThemePlays().size(), 1u);
  // The device's records move as more sounds start: look the first one up
  // each time instead of keeping a pointer to it.
  auto play = [&] { return ThemePlays().at(0); };

  for (int restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE(restart);
    GameEvents::Invoke(GameEvents::OnLevelRestartTriggered);
    EXPECT_TRUE(MusicController::_SkipNextStart);
    Run(1.5f);
    rt.scenes().LoadScene("Level");
    Run(1);
    ASSERT_TRUE(original);
    EXPECT_FALSE(MusicController::_SkipNextStart);
    // The survivor is back in the active scene, so it ends with this scene
    // unless another restart keeps it again; the reloaded scene's controller
    // gave way and sits inactive.
    EXPECT_EQ(original->gameObject()->scene(), rt.scenes().activeScene());
    EXPECT_EQ(rt.scenes().FindObjectsOfType<MusicController>(), std::vector<MusicController*>{original.Get()});
    EXPECT_EQ(rt.scenes().FindObjectsOfType<MusicController>(true).size(), 2u);
    // The one sound of the theme plays on unbroken, at its volume: no second
    // start, no second fade-in.
    EXPECT_EQ(ThemePlays().size(), 1u);
    EXPECT_FALSE(play()->stopTime.has_value());
    EXPECT_NEAR(play()->VolumeAt(Now()), 0.6f, 1e-5);
  }
  // The effects of the old scene went with it; only the reloaded scene's
  // sound effects controller is left.
  EXPECT_EQ(rt.scenes().FindObjectsOfType<SoundEffectsController>().size(), 1u);

  // A plain load (no restart) ends the survivor with its scene and the new
  // scene's music starts afresh.
  rt.scenes().LoadScene("Level");
  Run(1);
  EXPECT_FALSE(original);
  ASSERT_EQ(ThemePlays().size(), 2u);
  EXPECT_TRUE(play()->stopTime.has_value());
  EXPECT_FLOAT_EQ(ThemePlays()[1]->volume, 0.0f);
}
