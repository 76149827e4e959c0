#pragma once
// BlocksLeftLabel: a quiet count of the blocks still to remove, on its Text
// in the HUD ("3 blocks left", "1 block left"). It reads the level's
// LevelProgressController every frame, so it follows each removal, and says
// nothing while the count is not known or the level is done (0), and while a
// quote shows (the room, and so its blocks, is hidden then).
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

class LevelProgressController;
class Quote;

class BlocksLeftLabel : public engine::Component {
  QUINDLE_COMPONENT(BlocksLeftLabel)
 public:
  std::string oneFormat = "1 block left";
  std::string manyFormat = "{n} blocks left";

  // The words for `left` blocks; empty for 0 or fewer.
  std::string TextFor(int left) const;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  engine::Handle<LevelProgressController> _progress;
  engine::Handle<Quote> _quote;
};
