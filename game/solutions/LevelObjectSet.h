#pragma once
// LevelObjectSet: a set of level objects with membership by hash text that
// enumerates in insertion order; removing a member keeps the order of the
// others, and a copy enumerates like its original.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/solutions/LevelObject.h"

class LevelObjectSet {
 public:
  // False when an object with the same hash is a member already.
  bool Add(const LevelObject& o);
  // False when no member has o's hash.
  bool Remove(const LevelObject& o);
  bool Contains(const LevelObject& o) const { return ContainsHash(o.hashText()); }
  bool ContainsHash(const std::string& hash) const { return index_.count(hash) > 0; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<LevelObject>& items() const { return items_; }

  // The first member of `parent` (in its order) whose hash `child` lacks; logs
  // "Could not find removed object" and returns nullptr when there is none.
  static const LevelObject* FindRemovedObject(const LevelObjectSet& parent, const LevelObjectSet& child);

 private:
  std::vector<LevelObject> items_;
  std::unordered_map<std::string, size_t> index_;  // hash text -> position in items_
};
