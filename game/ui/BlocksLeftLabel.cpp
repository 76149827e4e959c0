/*
 * Turns the level's count of remaining targets into words and writes them to the Text on the same
 * object. Start looks up the progress controller and the quote once; Update reads both through
 * handles every frame. When there is nothing to tell, the count falls back to 0, for which TextFor
 * gives empty words.
 */
#include "game/ui/BlocksLeftLabel.h"

#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/level/LevelProgressController.h"
#include "game/quote/Quote.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(BlocksLeftLabel)

void BlocksLeftLabel::VisitFields(FieldVisitor& v) {
  v.Field("oneFormat", oneFormat);
  v.Field("manyFormat", manyFormat);
}

std::string BlocksLeftLabel::TextFor(int left) const {
  if (left <= 0) return {};
  if (left == 1) return oneFormat;
  std::string s = manyFormat;
  // Only the first {n} is replaced; a format without it is shown as written.
  if (size_t at = s.find("{n}"); at != std::string::npos) s.replace(at, 3, std::to_string(left));
  return s;
}

void BlocksLeftLabel::Start() {
  SceneManager& scenes = Runtime::Current()->scenes();
  _progress = Handle<LevelProgressController>(scenes.FindObjectOfType<LevelProgressController>());
  _quote = Handle<Quote>(scenes.FindObjectOfType<Quote>(true));
}

void BlocksLeftLabel::Update() {
  Text* text = gameObject()->GetComponent<Text>();
  if (!text) return;
  const LevelProgressController* progress = _progress.Get();
  const Quote* quote = _quote.Get();
  const bool quoteShows = quote && quote->isActiveAndEnabled();
  const int left = progress && !progress->completed() && !quoteShows ? progress->numTargetsLeft() : 0;
  std::string words = TextFor(left);
  // Assigned only on a change, so an unchanged label is not rewritten every frame.
  if (text->text != words) text->text = std::move(words);
}
