/*
 * Turns live objects into scene-file JSON, then into text. A WriteSession first walks the whole
 * tree to settle which object owns which path and id, and only then builds the records, so a
 * reference can name an object whose record comes later. An id made up for a reference may belong
 * to a record already built, so PatchIds has to run after the last record.
 */
#include "engine/scene/SceneWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonFieldWriter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/internal/ComponentInternal.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"

namespace engine {

using nlohmann::ordered_json;

namespace {

// Euler degrees as an author would type them: within a thousandth of a
// whole degree becomes the whole degree, 360 becomes 0.
float TidyDegrees(float d) {
  // 89.9996 gives 90; 359.9995 is first rounded to 360 and then wrapped to 0; 45.5 stays as it is.
  float r = std::round(d);
  if (std::fabs(d - r) < 1e-3f) d = r;
  return d >= 360.0f ? d - 360.0f : d;
}

// State for one document: the constructor fills the path and id tables, and writing references
// adds to them.
class WriteSession {
 public:
  WriteSession(const std::vector<GameObject*>& roots, const Scene* scene) : roots_(roots) {
    for (GameObject* r : roots_) Collect(r, "", scene);
  }

  ordered_json WriteAll() {
    ordered_json objects = ordered_json::array();
    // The index goes into each pointer and no root is skipped here, so roots_ must already be free
    // of objects that are not to be saved.
    for (size_t i = 0; i < roots_.size(); ++i)
      objects.push_back(WriteObject(*roots_[i], "/objects/" + std::to_string(i)));
    return objects;
  }

  // Adds the ids made up while writing to their objects' records, right
  // after the name.
  void PatchIds(ordered_json& doc, const std::string& prefix) {
    // New keys go to the end of an ordered_json, so the record is rebuilt to place the id behind
    // the name. A record written after its id was made has the id already, and the copy sets the
    // same value again.
    for (auto& [go, id] : madeIds_) {
      ordered_json& rec = doc[ordered_json::json_pointer(prefix + pointers_[go])];
      ordered_json out = ordered_json::object();
      for (auto it = rec.begin(); it != rec.end(); ++it) {
        out[it.key()] = *it;
        if (it.key() == "name") out["id"] = id;
      }
      rec = std::move(out);
    }
  }

  ordered_json WriteObject(GameObject& go, const std::string& pointer) {
    pointers_[&go] = pointer;
    ordered_json rec = ordered_json::object();
    rec["name"] = go.name();
    if (auto it = ids_.find(&go); it != ids_.end()) rec["id"] = it->second;
    if (!go.activeSelf()) rec["active"] = false;
    if (go.layer() != 0) rec["layer"] = go.layer();
    Transform* t = go.transform();
    if (t->localPosition() != Vector3(0)) rec["position"] = JsonFieldWriter::Floats(&t->localPosition().x, 3);
    if (Rotation::Angle(t->localRotation(), Rotation::Identity()) > 1e-4f) {
      Vector3 e = Rotation::EulerAngles(t->localRotation());
      float f[3] = {TidyDegrees(e.x), TidyDegrees(e.y), TidyDegrees(e.z)};
      rec["rotation"] = JsonFieldWriter::Floats(f, 3);
    }
    if (t->localScale() != Vector3(1)) rec["scale"] = JsonFieldWriter::Floats(&t->localScale().x, 3);

    ordered_json comps = ordered_json::array();
    for (auto& c : GameObjectInternal::Components(go)) {
      // The pose went into the record itself above, so the Transform is not listed as a component.
      if (c.get() == t || ComponentInternal::Life(*c).destroyed) continue;
      ordered_json crec = ordered_json::object();
      crec["type"] = c->TypeName();
      if (!c->enabled()) crec["enabled"] = false;
      ordered_json fields = ordered_json::object();
      JsonFieldWriter w(fields, namer_, PathOrName(&go) + " " + c->TypeName());
      c->VisitFields(w);
      if (!fields.empty()) crec["fields"] = std::move(fields);
      comps.push_back(std::move(crec));
    }
    if (!comps.empty()) rec["components"] = std::move(comps);

    ordered_json kids = ordered_json::array();
    // Counts written children only, so the pointer matches the place in the array: with the first
    // of three destroyed, the other two get /children/0 and /children/1.
    size_t i = 0;
    for (Transform* ct : t->children()) {
      GameObject* child = ct->gameObject();
      if (GameObjectInternal::Destroyed(*child)) continue;
      kids.push_back(WriteObject(*child, pointer + "/children/" + std::to_string(i++)));
    }
    if (!kids.empty()) rec["children"] = std::move(kids);
    return rec;
  }

 private:
  void Collect(GameObject* go, const std::string& parentPath, const Scene* scene) {
    if (GameObjectInternal::Destroyed(*go)) return;
    std::string path = parentPath.empty() ? go->name() : parentPath + "/" + go->name();
    inTree_.insert(go);
    // The loader gives a path to the first object built on it; objects are
    // written in the order they are built, so the first one here is that one.
    if (taken_.insert(path).second && (path.empty() || path[0] != '#')) paths_[go] = path;
    if (scene) {
      // An id held by two objects stays with the first one reached; the second falls back on its
      // path or a made-up id.
      auto it = SceneInternal::FileIds(*scene).find(go->instanceId());
      if (it != SceneInternal::FileIds(*scene).end() && usedIds_.insert(it->second).second) ids_[go] = it->second;
    }
    for (Transform* c : go->transform()->children()) Collect(c->gameObject(), path, scene);
  }

  std::string PathOrName(GameObject* go) const {
    auto it = paths_.find(go);
    return it != paths_.end() ? it->second : go->name();
  }

  ordered_json NameRef(GameObject* go, const std::string& place) {
    if (!inTree_.count(go)) {
      Log::Warning("SceneWriter: " + place + " refers to " + go->name() +
                   ", which is not among the objects saved; written as none");
      return nullptr;
    }
    if (auto it = ids_.find(go); it != ids_.end()) return {{"ref", "#" + it->second}};
    if (auto it = paths_.find(go); it != paths_.end()) return {{"ref", it->second}};
    std::string id;
    // The empty id forces a first pass. An object named Crate gets Crate_1, or Crate_2 when
    // Crate_1 is already in use.
    for (int n = 1; id.empty() || usedIds_.count(id); ++n) id = go->name() + "_" + std::to_string(n);
    usedIds_.insert(id);
    // ids_ serves later references and records not written yet; madeIds_ lets PatchIds reach a
    // record that is already built.
    ids_[go] = id;
    madeIds_[go] = id;
    return {{"ref", "#" + id}};
  }

  std::vector<GameObject*> roots_;
  std::unordered_set<GameObject*> inTree_;
  std::set<std::string> taken_;
  std::unordered_map<GameObject*, std::string> paths_;
  std::unordered_map<GameObject*, std::string> ids_;
  std::unordered_map<GameObject*, std::string> madeIds_;
  std::unordered_map<GameObject*, std::string> pointers_;
  std::set<std::string> usedIds_;
  // Captures this, so a session must stay where it was constructed; a copy would name references
  // through the old one.
  JsonFieldWriter::RefNamer namer_ = [this](GameObject* go, const std::string& place) { return NameRef(go, place); };
};

bool Inline(const ordered_json& j) {
  if (j.is_array()) {
    for (const auto& e : j)
      if (e.is_structured()) return false;
    return true;
  }
  // {"ref": ...} and {"asset": ...}
  return j.is_object() && j.size() == 1 && !j.begin()->is_structured();
}

// One-line JSON with a space after each comma and colon outside text.
std::string OneLine(const ordered_json& j) {
  std::string raw = j.dump(), out;
  bool inText = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    out += c;
    // An escaped character is copied together with its backslash, so an escaped quote inside text
    // does not count as the closing one.
    if (c == '\\' && inText && i + 1 < raw.size()) {
      out += raw[++i];
      continue;
    }
    if (c == '"') inText = !inText;
    if (!inText && (c == ',' || c == ':')) out += ' ';
  }
  return out;
}

void Format(const ordered_json& j, std::string& out, int indent) {
  // Empty arrays and objects end here too, as [] and {}, so the loop below has at least one
  // element.
  if (!j.is_structured() || j.empty() || Inline(j)) {
    out += OneLine(j);
    return;
  }
  std::string pad(indent + 2, ' ');
  bool isObject = j.is_object();
  out += isObject ? "{\n" : "[\n";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += pad;
    if (isObject) out += ordered_json(it.key()).dump() + ": ";
    // The nested value begins on the current line, behind the key or the padding; only its inner
    // lines and closing bracket use the new indent.
    Format(*it, out, indent + 2);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(indent, ' ') + (isObject ? "}" : "]");
}

bool WriteFile(const ordered_json& doc, const std::string& path) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The error code is not looked at: when the folder could not be made, opening the file fails and
  // gives the error line.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << SceneWriter::Format(doc);
  if (!out) {
    Log::Error("SceneWriter: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace

ordered_json SceneWriter::SceneToJson(Scene& scene) {
  std::vector<GameObject*> roots;
  for (GameObject* r : scene.rootObjects())
    if (!GameObjectInternal::Destroyed(*r) && !r->dontSave) roots.push_back(r);
  WriteSession session(roots, &scene);
  ordered_json doc = ordered_json::object();
  doc["format"] = 1;
  doc["name"] = scene.name();
  doc["objects"] = session.WriteAll();
  session.PatchIds(doc, "");
  return doc;
}

ordered_json SceneWriter::ObjectToJson(GameObject& root) {
  // The root is written at the empty pointer, so its children sit at /children/0 and onward and
  // PatchIds needs no prefix.
  WriteSession session({&root}, root.scene());
  ordered_json doc = session.WriteObject(root, "");
  session.PatchIds(doc, "");
  return doc;
}

std::string SceneWriter::Format(const ordered_json& doc) {
  std::string out;
  ::engine::Format(doc, out, 0);
  return out + "\n";
}

bool SceneWriter::SaveScene(Scene& scene, const std::string& path) { return WriteFile(SceneToJson(scene), path); }

bool SceneWriter::SaveObject(GameObject& root, const std::string& path) { return WriteFile(ObjectToJson(root), path); }

}  // namespace engine
