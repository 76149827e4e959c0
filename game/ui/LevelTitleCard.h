#pragma once
// LevelTitleCard: shows the level's number and its title ("Level 3", "First
// light") for a moment when the level opens: its UI group fades in, stands
// and fades out. The title comes from the game controller's level list; a
// scene the list does not name (a tutorial, a room started on its own) or
// gives no title keeps the card hidden. Where a quote comes first, the card
// waits for the room to assemble after it.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

class LevelTitleCard : public engine::Component {
  QUINDLE_COMPONENT(LevelTitleCard)
 public:
  engine::Handle<engine::Text> numberLabel;
  engine::Handle<engine::Text> titleLabel;
  float delay = 0.8f;  // seconds after the first frame (or the quote) before it fades in
  float fadeSeconds = 0.6f;
  float holdSeconds = 2.2f;  // fully shown

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Show();
  bool _waitingForQuote = false;
  bool _setUp = false;
};
