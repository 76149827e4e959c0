/*
 * Replays the winning runs of a solution move by move and stores the key of each state passed, for
 * later lookup by text. Both colour tables must be taken first: the removal table decides what a
 * move paints, the start table which paint counts as a change.
 */
#include "game/solutions/WinnableStates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "game/core/Utils.h"
#include "game/solutions/LevelSolution.h"
#include "game/targets/RemovalTarget.h"

std::string WinnableStates::Rgb(const engine::Color& c) {
  // Clamping keeps a channel to two hex digits, so six digits and the terminator fit in text. 0.5
  // gives 127.5, rounded to 128, written as 80.
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

void WinnableStates::Colours::TakeRemovals() {
  removal.clear();
  for (RemovalTarget* t : engine::Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>(true)) {
    if (!t->ownMaterial()) continue;  // never set up: it cannot be removed
    engine::Color next, shadow;
    const bool terminal = t->NextColorsInternal(next, shadow);
    removal.emplace(Utils::MakeHashRobust(t->transform()), Removal{Rgb(next), terminal});
  }
}

void WinnableStates::Colours::TakeStart() {
  start.clear();
  for (engine::Renderer* r : engine::Runtime::Current()->scenes().FindObjectsOfType<engine::Renderer>(true)) {
    std::shared_ptr<engine::Material> m = r->sharedMaterial();
    // A renderer without this property gets no start entry, so once painted it stays in the key
    // whatever its colour.
    if (m && m->HasProperty("_Color")) start.emplace(Utils::MakeHashRobust(r->transform()), Rgb(Utils::GetColor(*m)));
  }
}

void WinnableStates::State::Apply(const std::string& target, const std::vector<std::string>& receivers,
                                  const Colours& colours) {
  _removed.insert(target);
  // A target the table does not know still changes the state in a way of
  // its own, so its receivers get a colour no real one matches.
  auto it = colours.removal.find(target);
  const bool known = it != colours.removal.end();
  const std::string rgb = known ? it->second.rgb : "?" + target;
  for (const std::string& r : receivers) {
    if (known && it->second.terminal && colours.removal.count(r)) continue;  // a target keeps its colour
    // The latest paint wins, so a surface holds one colour however often it was a receiver.
    _colours[r] = rgb;
  }
}

void WinnableStates::State::Apply(const SolutionTargetRemovalMove& move, const Colours& colours) {
  std::vector<std::string> receivers;
  receivers.reserve(move.receivers.size());
  for (const LevelObject& r : move.receivers) receivers.push_back(r.hashText());
  Apply(move.target.hashText(), receivers, colours);
}

std::string WinnableStates::State::Key(const Colours& colours) const {
  // Both containers are sorted, so removing A then B gives the same text as B then A when the
  // surfaces end up with the same colours.
  std::string key;
  for (const std::string& t : _removed) key += t + '\n';
  key += '|';
  for (const auto& [surface, rgb] : _colours) {
    if (_removed.count(surface)) continue;
    auto start = colours.start.find(surface);
    // A surface painted from ff0000 to 0000ff and back must read like one never painted, so it is
    // left out.
    if (start != colours.start.end() && start->second == rgb) continue;
    key += surface + '=' + rgb + '\n';
  }
  return key;
}

void WinnableStates::Build(const LevelSolution& solution, const Colours& colours) {
  _keys.clear();
  for (const LevelRun& run : solution.runs) {
    if (!run.leadsToWin) continue;
    State s;
    // No move is applied yet, so this key is just "|", and the set keeps it once for all runs.
    // Without a winning run not even the start is stored.
    _keys.insert(s.Key(colours));
    for (const SolutionTargetRemovalMove& m : run.moves) {
      s.Apply(m, colours);
      _keys.insert(s.Key(colours));
    }
  }
}
