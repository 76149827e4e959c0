#pragma once
// QuotePrompt: one line under a quote that has not been read yet, telling a
// new player what to do ("Turn the room until the words line up"). It shows
// in a level that opens with a quote until the player has solved a quote
// once (the preferences key "QuotePromptSeen", set at the first solve), and
// fades out at the solve. Its Text sits on the level's UI canvas.
#include <memory>

#include "engine/scene/Component.h"

namespace engine {
class Material;
}

class QuotePrompt : public engine::Component {
  QUINDLE_COMPONENT(QuotePrompt)
 public:
  static constexpr const char* kSeenKey = "QuotePromptSeen";
  float delay = 1.5f;  // seconds after the quote starts: its letters are in
  float fadeSeconds = 0.6f;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void HandleSolved(std::shared_ptr<engine::Material> letters);
  bool _setUp = false;
  bool _subscribed = false;
};
