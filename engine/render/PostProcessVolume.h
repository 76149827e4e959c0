#pragma once
// PostProcessVolume: puts a PostProcessProfile's effects (bloom) on the
// cameras that carry a PostProcessLayer. A global volume (the only kind so
// far) applies everywhere; with several enabled, the highest priority wins
// (ties: the first in type-search order). See PostProcessLayer.h.
//
// `sharedProfile` is the settings asset; code that animates the effects
// gives the volume a copy in `profile`, which is used instead while set, so
// the asset never changes. Disabling the volume removes its effects.
#include <memory>

#include "engine/scene/Component.h"

namespace engine {

class PostProcessProfile;

class PostProcessVolume final : public Component {
  QUINDLE_COMPONENT(PostProcessVolume)
 public:
  bool isGlobal = true;
  float priority = 0;
  std::shared_ptr<PostProcessProfile> sharedProfile;
  // This volume's own settings; null: sharedProfile's.
  std::shared_ptr<PostProcessProfile> profile;

  // The settings in force: profile when set, else sharedProfile (may be null).
  PostProcessProfile* profileInUse() const { return profile ? profile.get() : sharedProfile.get(); }

  // The volume whose effects apply now: enabled, on an active object,
  // global, with settings; nullptr when there is none.
  static PostProcessVolume* Active();

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
