#pragma once
// PostProcessProfile: the settings asset of the post effects a
// PostProcessVolume applies (today: bloom). Shared as an asset; code that
// animates the settings works on a copy (Clone) so the file's values never
// change. See PostProcessLayer.h for how the effects are drawn.
//
// Files: assets/postprocessing/NAME.json (format in docs/postprocessing.md),
// loaded with AssetDatabase::Load<PostProcessProfile>("postprocessing/X.json").
// A member with a bad value gets one error line naming the file and the place,
// and keeps its default. Main thread only.
#include <memory>

#include "engine/core/Color.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Field.h"

namespace engine {

// Bloom: pixels brighter than `threshold` (luminance, 0..1 and above) spill
// light around them. The bright part is taken with a soft knee, blurred
// through a chain of half-size images and added back, times `intensity`.
struct BloomSettings {
  bool enabled = true;
  float intensity = 0;           // 0: no bloom (the pass is skipped)
  float threshold = 1;           // luminance where the bright part starts
  float softKnee = 0.5f;         // 0: hard cut at the threshold, 1: a wide ramp below it
  float diffusion = 1;           // spread of the glow: scales the upsampling filter
  Color color = Color::White();  // tint of the added light
  void VisitFields(FieldVisitor& v);
  // Whether the effect changes the picture at all.
  bool IsActive() const { return enabled && intensity > 0; }
};

class PostProcessProfile : public Asset {
 public:
  BloomSettings bloom;

  void VisitFields(FieldVisitor& v);
  // A copy with the same values, named "<name> (Instance)".
  std::shared_ptr<PostProcessProfile> Clone() const;
};

}  // namespace engine
