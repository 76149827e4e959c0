/*
 * Plays a clip at once, or from a delayed call on the tween service.
 */
#include "game/audio/DelayedSound.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Tweens.h"
#include "engine/scene/Object.h"

using namespace engine;

void DelayedSound::Play(AudioSource* audioSource) const {
  if (!sound || !audioSource) return;
  if (delay <= 0) {
    audioSource->PlayOneShot(sound);
    return;
  }
  Handle<AudioSource> source(audioSource);
  // Shares ownership, so the clip outlives this DelayedSound if that goes before the call fires.
  std::shared_ptr<AudioClip> clip = sound;
  Tweens::DelayedCall(delay, [source, clip] {
    if (source) source->PlayOneShot(clip);
  }).SetLink(source);
}
