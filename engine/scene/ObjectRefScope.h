#pragma once
// ObjectRefScope: the objects one scene or template file can refer to, by
// the file's ids ("#wallA") and by path from the file's roots
// ("Room/Walls/WallA"). Filled while the file's objects are built, so that
// inactive objects can be referred to as well. Engine-internal (scene files).
#include <map>
#include <string>

namespace engine {

class GameObject;

class ObjectRefScope {
 public:
  // False when the id is taken already (the first object keeps it).
  bool AddId(const std::string& id, GameObject* go);
  // Two objects with one path: the first one built keeps it.
  void AddPath(const std::string& path, GameObject* go);

  // `ref` is "#id" or a path; nullptr when it names nothing.
  GameObject* Resolve(const std::string& ref) const;
  const std::map<std::string, GameObject*>& ids() const { return ids_; }

 private:
  std::map<std::string, GameObject*> ids_;
  std::map<std::string, GameObject*> paths_;
};

}  // namespace engine
