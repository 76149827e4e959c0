/*
 * Keeps a vector for order and a hash-to-position index for lookup, which Add and Remove must
 * change together.
 */
#include "game/solutions/LevelObjectSet.h"

#include "engine/core/Log.h"

bool LevelObjectSet::Add(const LevelObject& o) {
  if (index_.count(o.hashText())) return false;
  index_.emplace(o.hashText(), items_.size());
  items_.push_back(o);
  return true;
}

bool LevelObjectSet::Remove(const LevelObject& o) {
  auto it = index_.find(o.hashText());
  if (it == index_.end()) return false;
  size_t pos = it->second;
  index_.erase(it);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Erasing closed the gap, so later positions move down: removing position 1 of four turns 2 and
  // 3 into 1 and 2.
  for (auto& [h, p] : index_)
    if (p > pos) --p;
  return true;
}

const LevelObject* LevelObjectSet::FindRemovedObject(const LevelObjectSet& parent, const LevelObjectSet& child) {
  for (const LevelObject& o : parent)
    if (!child.Contains(o)) return &o;
  engine::Log::Error("Could not find removed object");
  return nullptr;
}
