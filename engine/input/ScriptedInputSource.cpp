/*
 * Plays script events in stored order: a poll stops at the first one not yet due.
 */
#include "engine/input/ScriptedInputSource.h"

namespace engine {

void ScriptedInputSource::Poll(double gameTime, std::vector<InputEvent>& out) {
  constexpr double kSlack = 1e-6;
  const auto& events = script_.events();
  while (next_ < events.size() && events[next_].time <= gameTime + kSlack) out.push_back(events[next_++]);
}

}  // namespace engine
