#pragma once
// WinnableStates: the level states from which the level can still be won,
// read off a solution whose winning runs pass through every such state (the
// solver writes its files that way; quindle-solve --check proves it).
//
// A state is what the removals so far have left: which targets are gone and
// which colour each surface they recoloured now wears. It is worked out from
// the moves alone (each move's target and receivers), the colour each target
// hands its receivers and the colours surfaces start with, so the game and the
// solver reach the same key for the same state whatever way led there.
// Colours are compared at 8 bits per channel.
//
// Main thread in the game; the tools use it on their own.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Color.h"

class LevelSolution;
class SolutionTargetRemovalMove;

class WinnableStates {
 public:
  // The colour a target's removal gives its receivers; a terminal removal
  // (no secondary object) leaves receivers that are targets as they are.
  struct Removal {
    std::string rgb;
    bool terminal = false;
  };
  // What the keys are made of, by robust hash.
  struct Colours {
    std::unordered_map<std::string, Removal> removal;    // every removal target
    std::unordered_map<std::string, std::string> start;  // every surface, as the level starts

    // The targets of the scene now running (removed ones too); take it once
    // they have had their first frame.
    void TakeRemovals();
    // The colour of every renderer of the scene now running, hidden ones
    // too; take it before anything is removed.
    void TakeStart();
  };
  static std::string Rgb(const engine::Color& c);

  // A level state built up move by move.
  class State {
   public:
    void Apply(const std::string& target, const std::vector<std::string>& receivers, const Colours& colours);
    void Apply(const SolutionTargetRemovalMove& move, const Colours& colours);
    // Equal for equal states: the targets gone, and the colour of every
    // surface that no longer wears its start colour (removed targets take no
    // part, being out of play).
    std::string Key(const Colours& colours) const;

   private:
    std::set<std::string> _removed;
    std::map<std::string, std::string> _colours;  // surface hash -> colour
  };

  // Every state along the winning runs of `solution`, the start included.
  void Build(const LevelSolution& solution, const Colours& colours);
  bool Contains(const std::string& key) const { return _keys.count(key) > 0; }
  size_t size() const { return _keys.size(); }
  bool empty() const { return _keys.empty(); }

 private:
  std::unordered_set<std::string> _keys;
};
