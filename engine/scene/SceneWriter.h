#pragma once
// SceneWriter: saves a scene, or one object's subtree as a template, in the
// scene-file format (docs/scene-format.md), through the same field tables
// the loader reads. Loading what it writes gives the same objects, poses,
// components and field values.
//
// References are written as the target's id when the scene file gave it one,
// else as its path, else (two objects on one path) as an id made up here.
// A reference to an object outside what is saved is written as none, with a
// warning. Assets are written by path; one made at run time (no path) is
// written as none, with a warning. Template placements are saved expanded.
// Nothing in the scene is changed (the field tables are walked through
// non-const references only because readers and writers share them).
// Main thread only.
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;
class Scene;

class SceneWriter {
 public:
  // {"format": 1, "name": ..., "objects": [...]}.
  static nlohmann::ordered_json SceneToJson(Scene& scene);
  // One object record with its children: the template file format.
  static nlohmann::ordered_json ObjectToJson(GameObject& root);

  // The text written to files: indented by two spaces, with arrays of plain
  // values and {"ref": ...} / {"asset": ...} kept on one line.
  static std::string Format(const nlohmann::ordered_json& doc);

  // Writes Format(...), making missing folders; false
  // with an error line when the file cannot be written.
  static bool SaveScene(Scene& scene, const std::string& path);
  static bool SaveObject(GameObject& root, const std::string& path);
};

}  // namespace engine
