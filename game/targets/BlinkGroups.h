#pragma once
// BlinkGroups: teaches targets one after another by blinking chosen surfaces
// (typically the ones a target can be removed onto) white every so often,
// until that target is removed; then the next group's turn comes.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Sequence.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine
class RemovalTarget;

class BlinkGroups : public engine::Component {
  QUINDLE_COMPONENT(BlinkGroups)
 public:
  struct Group {
    engine::Handle<RemovalTarget> target;
    std::vector<engine::Handle<engine::Renderer>> renderers;
    void VisitFields(engine::FieldVisitor& v) {
      v.Field("target", target);
      v.Field("renderers", renderers);
    }
  };

  std::vector<Group> groups;
  float blinkTimeout = 8;      // seconds of pause before each blink
  float blinkDuration = 1.5f;  // seconds of one blink
  int32_t currentGroupIndex = 0;
  engine::Sequence currentTweenSequence;

  void StartBlink(const Group& group);

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

 private:
  // A blinking surface. The blink is a share of white over the surface's
  // own colour; when someone else (a removal's recolouring) writes "_Color",
  // that colour becomes the surface's own, so a blink never brings back an
  // old colour.
  struct Blink {
    std::shared_ptr<engine::Material> material;
    engine::Color own;
    engine::Color written;
    bool started = false;
    void Show(float white);
    // Back to its own colour unless another writer holds the surface.
    void Settle();
  };
  void SettleBlinks();
  std::vector<std::shared_ptr<Blink>> _blinks;
};
