/*
 * Keeps two maps from names to objects, filled first and queried later; the objects are not owned.
 */
#include "engine/scene/ObjectRefScope.h"

namespace engine {

bool ObjectRefScope::AddId(const std::string& id, GameObject* go) { return ids_.emplace(id, go).second; }

void ObjectRefScope::AddPath(const std::string& path, GameObject* go) { paths_.emplace(path, go); }

GameObject* ObjectRefScope::Resolve(const std::string& ref) const {
  // Ids are looked up without the sign: "#wallA" finds "wallA", so AddId must be given "wallA".
  if (!ref.empty() && ref[0] == '#') {
    auto it = ids_.find(ref.substr(1));
    return it == ids_.end() ? nullptr : it->second;
  }
  auto it = paths_.find(ref);
  return it == paths_.end() ? nullptr : it->second;
}

}  // namespace engine
