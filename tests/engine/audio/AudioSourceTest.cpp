// The AudioSource component on the silent device: overlapping one-shots, the
// master volume, and a volume fade through the tween service.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonFieldReader.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneFileLog.h"

using namespace engine;

TEST(AudioSourceComponent, OneShotsOverlapAndAFadeIsRecorded) {
  Runtime rt;
  // Installs the services behind AudioSystem::Current(), so it comes before any component or
  // device lookup.
  EngineServices::Install(rt);
  auto* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
  auto pop = AudioClip::CreateSilent("Pop", 0.5);
  auto music = AudioClip::CreateSilent("Music", 30);
  source->PlayOneShot(pop);
  // The same clip starts at most once per frame, so a frame must pass before the second pop. At
  // 0.1 s the first, 0.5 s long, is still sounding and keeps its voice.
  rt.Step(0.1f);
  source->PlayOneShot(pop, 0.5f);
  source->clip = music;
  source->loop = true;
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  SilentAudioDevice* silent = AudioSystem::Current()->Silent();
  ASSERT_NE(silent, nullptr);
  auto pops = silent->PlaysOf("Pop");
  ASSERT_EQ(pops.size(), 2u);
  EXPECT_NE(pops[0]->voice, pops[1]->voice);  // the second overlaps the first
  EXPECT_FLOAT_EQ(pops[1]->volume, 0.5f);

  // Fade the source to 0 over 1 s: the music's volume at 0.5 s is about half.
  source->DOFade(0.0f, 1.0f).SetEase(Ease::Linear);
  double fadeStart = AudioSystem::Current()->Now();
  // 70 frames of 1/60 s are about 1.17 s, enough to finish the 1 s fade.
  for (int i = 0; i < 70; ++i) rt.Step(1 / 60.f);
  const PlayRecord* m = silent->PlaysOf("Music").front();
  // A linear fade moves about 0.017 per frame, so the tolerance of 0.05 allows for roughly three
  // frames of offset between tween and record.
  EXPECT_NEAR(m->VolumeAt(fadeStart + 0.5 + 1 / 60.0), 0.5f, 0.05f);
  EXPECT_NEAR(source->volume(), 0.0f, 1e-6f);

  AudioSystem::Current()->SetMasterVolume(0);
  // The fade left the source at 0. Raising it to 1 means that the silence recorded below can come
  // only from the master volume.
  source->SetVolume(1);
  source->PlayOneShot(pop);
  EXPECT_FLOAT_EQ(silent->PlaysOf("Pop").back()->volume, 0.0f);
}

// A button's call from a scene file plays a clip once through the source.
TEST(AudioSourceComponent, DisablingSilencesItButItsObjectGoingLetsAOneShotRingOut) {
  Runtime rt;
  EngineServices::Install(rt);
  SilentAudioDevice* silent = AudioSystem::Current()->Silent();
  auto pop = AudioClip::CreateSilent("Pop", 0.5);
  auto* disabled = GameObject::Create("disabled")->AddComponent<AudioSource>();
  auto* destroyed = GameObject::Create("destroyed")->AddComponent<AudioSource>();
  disabled->PlayOneShot(pop);
  // Puts the two starts in different frames; in one frame the second pop would be dropped as a
  // repeat of the same clip.
  rt.Step(0.1f);
  destroyed->PlayOneShot(pop);
  disabled->set_enabled(false);
  GameObject::DestroyImmediate(destroyed->gameObject());
  auto pops = silent->PlaysOf("Pop");
  ASSERT_EQ(pops.size(), 2u);
  // Plays are listed in starting order: index 0 is the disabled source's pop, index 1 the
  // destroyed one's.
  EXPECT_EQ(pops[0]->end, PlayRecord::End::Stopped);
  EXPECT_EQ(pops[1]->end, PlayRecord::End::Playing);
  // This step is as long as the whole clip, so the surviving pop reaches its own end.
  rt.Step(0.5f);
  EXPECT_EQ(silent->PlaysOf("Pop")[1]->end, PlayRecord::End::Finished);
}

TEST(AudioSourceComponent, AButtonCallPlaysItsClip) {
  Runtime rt;
  EngineServices::Install(rt);
  auto* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
  AssetDatabase::Current().Add("sounds/Click.ogg", AudioClip::CreateSilent("Click", 0.1));
  PersistentCall call;
  // Play is only bound here, never invoked, so it adds nothing to the count of plays at the end.
  ASSERT_TRUE(call.BindTo(*source, "Play"));
  std::vector<std::string> names = OperationNames(*source);
  EXPECT_EQ(names, (std::vector<std::string>{"Play", "Stop", "PlayOneShot"}));
  // The clip argument is read as the scene loader reads it.
  for (const OperationEntry& e : FindOperations(*source, "PlayOneShot")) {
    ASSERT_TRUE(e.takesArgument);
    EXPECT_STREQ(e.argumentKind, "an asset");
  }
  nlohmann::json record = {{"argument", {{"asset", "sounds/Click.ogg"}}}};
  SceneFileLog log("test");
  JsonFieldReader::Context ctx;
  // Errors met while reading the argument land in this log, and their count is checked before the
  // call runs. A clip that was not found thus shows up apart from one that did not play.
  ctx.log = &log;
  JsonFieldReader reader(record, "", JsonFieldReader::Pass::Values, ctx);
  PersistentCall oneShot;
  auto bound = FindOperations(*source, "PlayOneShot").front().bind(*source, reader, oneShot);
  EXPECT_EQ(log.errorCount(), 0);
  // Binding has only prepared the call; the clip starts here.
  bound();
  EXPECT_EQ(AudioSystem::Current()->Silent()->PlaysOf("Click").size(), 1u);
}
