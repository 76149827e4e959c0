/*
 * Forwards a component's playback calls to the current AudioSystem, which holds the voices, the
 * clock and the position; kept here are the settings, an id and the clip last handed over.
 * Source() makes the system's source on first need and again when the id is no longer valid. Play
 * and SetTime bring clip and loop up to date through ApplyClip before they act. Without a current
 * system, playback calls do nothing, though SetVolume still stores its value.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/core/Tweens.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/internal/GameObjectInternal.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(AudioSource)

namespace {
// Sound clips load through the asset database; a missing file gives the
// clip's own warning and an empty clip that plays as silence.
[[maybe_unused]] const bool kClipLoader = [] {
  AssetDatabase::RegisterLoader<AudioClip>(
      [](const std::string&, const std::string& full) -> std::shared_ptr<Asset> { return AudioClip::Load(full); });
  return true;
}();
}  // namespace

void AudioSource::VisitFields(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("volume", volume_);
  v.Field("playOnAwake", playOnAwake);
  v.Field("loop", loop);
  v.Field("mute", mute);
}

AudioSourceId AudioSource::Source() {
  AudioSystem* a = AudioSystem::Current();
  if (!a) return {};
  // A new source has volume 1 and no clip, so the volume is sent at once and applied_ is cleared
  // to make the next ApplyClip send the clip again.
  if (id_.IsNull() || !a->IsValid(id_)) {
    id_ = a->CreateSource();
    a->SetVolume(id_, mute ? 0.0f : volume_);
    applied_.reset();
  }
  return id_;
}

void AudioSource::ApplyClip() {
  AudioSystem* a = AudioSystem::Current();
  if (!a) return;
  AudioSourceId id = Source();
  // clip is a plain public field, so a new value is noticed only here; until the next Play or
  // SetTime the old clip plays on.
  if (applied_ != clip) {
    a->SetClip(id, clip);
    applied_ = clip;
  }
  a->SetLoop(id, loop);
}

float AudioSource::volume() const { return volume_; }

void AudioSource::SetVolume(float v) {
  volume_ = Mathf::Clamp01(v);
  if (AudioSystem* a = AudioSystem::Current(); a && !id_.IsNull()) a->SetVolume(id_, mute ? 0.0f : volume_);
}

void AudioSource::Play() {
  AudioSystem* a = AudioSystem::Current();
  if (!a) return;
  ApplyClip();
  // mute is a plain field too; a change to it since the last volume call reaches the system here.
  a->SetVolume(id_, mute ? 0.0f : volume_);
  a->Play(id_);
}

void AudioSource::Stop() {
  if (AudioSystem* a = AudioSystem::Current(); a && !id_.IsNull()) a->Stop(id_);
}

void AudioSource::VisitOperations(OperationVisitor& v) {
  v.Operation("Play", &AudioSource::Play);
  v.Operation("Stop", &AudioSource::Stop);
  v.Operation("PlayOneShot",
              static_cast<void (AudioSource::*)(const std::shared_ptr<AudioClip>&)>(&AudioSource::PlayOneShot));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  AudioSystem* a = AudioSystem::Current();
  if (!a || !c) return;
  AudioSourceId id = Source();
  a->SetVolume(id, mute ? 0.0f : volume_);
  a->PlayOneShot(id, c, volumeScale);
}

bool AudioSource::isPlaying() const {
  AudioSystem* a = AudioSystem::Current();
  return a && !id_.IsNull() && a->IsPlaying(id_);
}

float AudioSource::time() const {
  AudioSystem* a = AudioSystem::Current();
  return a && !id_.IsNull() ? static_cast<float>(a->GetPosition(id_)) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
  if (AudioSystem* a = AudioSystem::Current()) {
    // The clip must go first: SetClip zeroes the cued position, and SetPosition clamps to the
    // length of the clip it finds.
    ApplyClip();
    a->SetPosition(id_, seconds);
  }
}

Tween AudioSource::DOFade(float to, float duration) {
  Handle<AudioSource> self(this);
  return Tweens::To([self] { return self ? self->volume() : 0.0f; },
                    [self](float v) {
                      // Going through SetVolume keeps a muted source at 0 while its stored volume
                      // moves.
                      if (self) self->SetVolume(v);
                    },
                    to, duration)
      .SetLink(gameObject())
      .SetTarget(this);
}

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // Going with its object (a scene unload, a Destroy): OnDestroy follows and
  // lets what plays once ring out. Disabled or deactivated: silence now.
  if (GameObjectInternal::Destroyed(*gameObject())) return;
  Stop();
}

void AudioSource::OnDestroy() {
  if (AudioSystem* a = AudioSystem::Current(); a && !id_.IsNull()) a->DestroySource(id_);
  // With a null id a late Stop is quiet; a stale one would log a warning.
  id_ = {};
}

}  // namespace engine
