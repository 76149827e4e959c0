/*
 * Turns parsed scene and template JSON into game objects of one Scene. BuildScene and
 * BuildTemplate lead into BuildObject, which recurses through children and hands placements to
 * PlaceTemplate, which comes back through BuildTemplateRoot. Each scene or placed template gets
 * its own File entry with an error log and a scope of ids and paths; most faults are logged there
 * and the build goes on. References may point to objects built later, so the caller has to run
 * ResolveReferences after building and activate only then. The limits on objects, path bytes and
 * template bytes add up over the builder's life.
 */
#include "engine/scene/SceneBuilder.h"

#include <algorithm>

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonFieldReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/scene/TextAsset.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"
#include "engine/scene/internal/TemplateInternal.h"
#include "engine/scene/internal/TextAssetInternal.h"

namespace engine {

using nlohmann::json;

namespace {

const char* const kObjectKeys[] = {"name",     "id",    "active",     "layer",   "position",
                                   "rotation", "scale", "components", "children"};
// The object keys plus "template", because a placement may override any member of the template's
// root.
const char* const kPlacementKeys[] = {"template", "name",     "id",    "active",     "layer",
                                      "position", "rotation", "scale", "components", "children"};
const char* const kComponentKeys[] = {"type", "enabled", "fields"};

// Logs each key of rec that is not in known, at the key's own place in the file. It stops nothing:
// the known keys are still used.
template <size_t N>
void ReportUnknownKeys(const json& rec, const char* const (&known)[N], const std::string& ptr, SceneFileLog& log,
                       const std::string& what) {
  for (auto it = rec.begin(); it != rec.end(); ++it)
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
        std::end(known))
      log.Error(SceneFileLog::Child(ptr, it.key()), "unknown key of " + what);
}

std::string Found(const json& j) { return std::string(", found ") + j.type_name(); }

// Components carry a name of their own, so they are renamed along with the object.
void RenameObject(GameObject* go, const std::string& name) {
  go->set_name(name);
  for (auto& c : GameObjectInternal::Components(*go)) c->set_name(name);
}

}  // namespace

// The loaders must be registered before PlaceTemplate asks the database for a Template.
SceneBuilder::SceneBuilder(Scene& scene, AssetDatabase& assets) : scene_(scene), assets_(assets) {
  TemplateInternal::RegisterLoader();
  TextAssetInternal::RegisterLoader();
}

int SceneBuilder::errorCount() const {
  int n = 0;
  for (const File& f : files_) n += f.log.errorCount();
  return n;
}

// False means that the document is no scene at all. Errors inside a scene are only logged and
// still give true, so a caller who cares has to look at errorCount too. doc must stay alive until
// ResolveReferences has run, since pending entries point into it.
bool SceneBuilder::BuildScene(const json& doc, const std::string& label) {
  // This reference is still used after nested templates have added their own entries, so files_
  // must be a container that keeps its elements in place as it grows.
  File& file = files_.emplace_back(label);
  // Set for the scene file and not in BuildTemplateRoot, so ids from inside templates do not enter
  // the scene's id table.
  file.recordIds = true;
  if (!doc.is_object()) {
    file.log.FileError(std::string("expected a record with \"objects\"") + Found(doc));
    return false;
  }
  // A file of another kind (a material, a template, a solution) has no
  // objects and keys no scene has: it is no scene, not an empty one.
  if (!doc.contains("objects"))
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "format" && it.key() != "name") {
        file.log.FileError("not a scene file: it has no \"objects\", and \"" + it.key() + "\" is no key of a scene");
        return false;
      }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    std::string ptr = SceneFileLog::Child("", key);
    if (key == "format") {
      if (!it->is_number_integer() || it->get<int64_t>() != 1)
        file.log.Error(ptr, "unknown format " + it->dump() + "; this build reads format 1");
    } else if (key == "name") {
      if (!it->is_string()) file.log.Error(ptr, "expected text" + Found(*it));
    } else if (key != "objects") {
      file.log.Error(ptr, "unknown key of a scene file");
    }
  }
  auto objects = doc.find("objects");
  // A file with just "format" and "name" gets here and counts as an empty scene.
  if (objects == doc.end()) return true;
  if (!objects->is_array()) {
    file.log.Error("/objects", "expected an array" + Found(*objects));
    return true;
  }
  // The file's top level: objects here have no parent path, so a root's path is simply its name.
  std::vector<PathEntry> paths{{&file.scope, "", ""}};
  for (size_t i = 0; i < objects->size(); ++i)
    BuildObject((*objects)[i], SceneFileLog::Child("/objects", i), nullptr, file, paths);
  return true;
}

GameObject* SceneBuilder::BuildTemplate(const std::shared_ptr<Template>& t, Transform* parent) {
  return BuildTemplateRoot(t, parent, {});
}

// Takes outer by value because it adds the template's own scope to the list.
GameObject* SceneBuilder::BuildTemplateRoot(const std::shared_ptr<Template>& t, Transform* parent,
                                            std::vector<PathEntry> outer) {
  if (!t) return nullptr;
  File& file = files_.emplace_back(t->label());
  // Holds the template for as long as the builder lives, as pending entries point into its JSON.
  file.keep = t;
  // The template's own names for its paths first, then the places the
  // enclosing files know it under.
  outer.insert(outer.begin(), PathEntry{&file.scope, "", ""});
  // On the stack while its tree is built, so a placement further down can tell that it would place
  // itself.
  templateStack_.push_back(t->path());
  // The pointer starts again at "", since errors in here are logged against the template's own
  // file.
  GameObject* root = BuildObject(t->root(), "", parent, file, outer);
  templateStack_.pop_back();
  return root;
}

// Gives the paths of an object called name, one for each scope that can see it. Under "Canvas" the
// name "Panel" gives "Canvas/Panel". An entry with the override "Shop" gives "Canvas/Shop"
// instead; the override is then dropped, so the children use their own names.
std::vector<SceneBuilder::PathEntry> SceneBuilder::ChildPaths(const std::vector<PathEntry>& paths,
                                                              const std::string& name) {
  std::vector<PathEntry> out;
  for (const PathEntry& e : paths) {
    const std::string& own = e.nameOverride.empty() ? name : e.nameOverride;
    out.push_back({e.scope, e.parentPath.empty() ? own : e.parentPath + "/" + own, ""});
  }
  return out;
}

GameObject* SceneBuilder::BuildObject(const json& rec, const std::string& ptr, Transform* parent, File& file,
                                      const std::vector<PathEntry>& paths) {
  if (!rec.is_object()) {
    file.log.Error(ptr, "expected an object record" + Found(rec));
    return nullptr;
  }
  if (objects_ >= kMaxObjects) {
    // The count steps past the limit on the first refusal, so the message is written once.
    if (objects_++ == kMaxObjects)
      file.log.Error(ptr, "more than the " + std::to_string(kMaxObjects) +
                              " objects one load may build; this one and the rest are left out");
    return nullptr;
  }
  // Comes before the check for unknown keys, because "template" is not in the list for plain
  // objects.
  if (rec.contains("template")) return PlaceTemplate(rec, ptr, parent, file, paths);
  ReportUnknownKeys(rec, kObjectKeys, ptr, file.log, "an object record");

  // Stays in use when the record has no name or ReadName refuses it.
  std::string name = "GameObject";
  if (auto it = rec.find("name"); it != rec.end()) ReadName(*it, SceneFileLog::Child(ptr, "name"), file, name);
  std::vector<PathEntry> childPaths = ChildPaths(paths, name);
  size_t pathBytes = 0;
  // Counts the path once for each scope that stores it: "Canvas/Panel" is 12 bytes, and inside a
  // placed template the enclosing file's path is added to that.
  for (const PathEntry& e : childPaths) pathBytes += e.parentPath.size();
  if (pathBytes_ + pathBytes > kMaxPathBytes) {
    LimitReached(file, ptr, "paths",
                 "the objects' paths would pass the " + std::to_string(kMaxPathBytes >> 20) +
                     " MiB one load may keep for references; this object and the rest that would pass it are left out");
    // Leaves out the children as well, since they are built only after their parent.
    return nullptr;
  }
  pathBytes_ += pathBytes;
  ++objects_;
  GameObject* go = GameObject::Create(name, &scene_);
  // Parented before the members are applied, because the record's pose is local to the parent.
  if (parent) go->transform()->SetParent(parent, false);
  ApplyObjectMembers(go, rec, ptr, file);
  AddId(go, rec, ptr, file);
  // Makes the object known by path in the scope of its own file and of the enclosing ones.
  for (const PathEntry& e : childPaths) e.scope->AddPath(e.parentPath, go);
  if (auto it = rec.find("components"); it != rec.end())
    ApplyComponents(go, *it, SceneFileLog::Child(ptr, "components"), file, false);
  BuildChildren(go, rec, ptr, file, childPaths);
  return go;
}

void SceneBuilder::BuildChildren(GameObject* go, const json& rec, const std::string& ptr, File& file,
                                 const std::vector<PathEntry>& childPaths) {
  auto it = rec.find("children");
  if (it == rec.end()) return;
  std::string cptr = SceneFileLog::Child(ptr, "children");
  if (!it->is_array()) {
    file.log.Error(cptr, "expected an array" + Found(*it));
    return;
  }
  // A child that cannot be built is logged and skipped; its siblings are still built.
  for (size_t i = 0; i < it->size(); ++i)
    BuildObject((*it)[i], SceneFileLog::Child(cptr, i), go->transform(), file, childPaths);
}

// Builds the template first and then lays the placement's own members, components and children
// over the result. Gives nullptr, after an error line, when the placement itself is refused.
GameObject* SceneBuilder::PlaceTemplate(const json& rec, const std::string& ptr, Transform* parent, File& file,
                                        const std::vector<PathEntry>& paths) {
  ReportUnknownKeys(rec, kPlacementKeys, ptr, file.log, "a template placement");
  const json& tj = rec["template"];
  std::string tptr = SceneFileLog::Child(ptr, "template");
  if (!tj.is_string()) {
    file.log.Error(tptr, "expected the template's path" + Found(tj));
    return nullptr;
  }
  const std::string& path = tj.get_ref<const std::string&>();
  // The stack holds the templates being built right now, so this catches both a template that
  // places itself directly and one that does so through others. Without it the recursion would run
  // until a limit stopped it.
  if (std::find(templateStack_.begin(), templateStack_.end(), path) != templateStack_.end()) {
    file.log.Error(tptr, "the template " + path + " places itself; left out");
    return nullptr;
  }
  if (templateStack_.size() >= kMaxTemplateDepth) {
    LimitReached(file, tptr, "depth",
                 "templates nest more than " + std::to_string(kMaxTemplateDepth) +
                     " deep here, the deepest one load may place them; this placement is left out");
    return nullptr;
  }
  std::shared_ptr<Template> t = assets_.Load<Template>(path);
  if (!t) {
    file.log.Error(tptr, "missing template " + path);
    return nullptr;
  }
  // Counted for each placement, not for each file: placing a 1 MiB template ten times counts as 10
  // MiB, even when the file is read once.
  if (templateBytes_ + t->bytes() > kMaxTemplateBytes) {
    LimitReached(file, tptr, "bytes",
                 "placing " + path + " would expand more than the " + std::to_string(kMaxTemplateBytes >> 20) +
                     " MiB of template files one load may read; this placement and the rest that would pass it are "
                     "left out");
    return nullptr;
  }
  // Added before the build, so that templates nested in this one count on top of it.
  templateBytes_ += t->bytes();
  std::string name;
  if (auto it = rec.find("name"); it != rec.end()) ReadName(*it, SceneFileLog::Child(ptr, "name"), file, name);
  // The enclosing file knows the instance's root by the placement's name.
  std::string rootName = name;
  // Without a name of its own, the placement goes by the name of the template's root, with the
  // same default that BuildObject uses.
  if (rootName.empty()) rootName = t->root().is_object() ? t->root().value("name", "GameObject") : "GameObject";
  std::vector<PathEntry> outer;
  outer.reserve(paths.size());
  for (const PathEntry& e : paths) outer.push_back({e.scope, e.parentPath, rootName});
  GameObject* go = BuildTemplateRoot(t, parent, outer);
  if (!go) return nullptr;
  // Done after the build, so the template's own scope still knows the root by the name in the
  // template file.
  if (!name.empty()) RenameObject(go, name);
  // Applied second, so a member given here wins over the template's, while one left out keeps the
  // template's value.
  ApplyObjectMembers(go, rec, ptr, file);
  // file is the enclosing file here, so the root can have one id there and another inside the
  // template.
  AddId(go, rec, ptr, file);
  if (auto it = rec.find("components"); it != rec.end())
    ApplyComponents(go, *it, SceneFileLog::Child(ptr, "components"), file, true);
  // These children come after the template's own. Their paths go into the enclosing scopes only,
  // so references inside the template do not find them.
  BuildChildren(go, rec, ptr, file, ChildPaths(paths, rootName));
  return go;
}

// Leaves name as it was when the value is refused, so the caller's default stays in force.
void SceneBuilder::ReadName(const json& j, const std::string& ptr, File& file, std::string& name) {
  if (!j.is_string()) {
    file.log.Error(ptr, "expected text" + Found(j));
    return;
  }
  if (const size_t length = j.get_ref<const std::string&>().size(); length > kMaxNameLength) {
    file.log.Error(ptr, "a name of " + std::to_string(length) + " characters, more than the " +
                            std::to_string(kMaxNameLength) + " an object may have; the name is not used");
    return;
  }
  name = j.get<std::string>();
}

void SceneBuilder::LimitReached(File& file, const std::string& ptr, const std::string& limit,
                                const std::string& message) {
  // One message per kind of limit for the whole builder, so a large file does not repeat the same
  // line for every object refused.
  if (limitsReported_.insert(limit).second) file.log.Error(ptr, message);
}

// Reads the members shared by objects and placements. A key that is missing or wrong leaves the
// current value alone, which is what lets a placement override just some of them.
void SceneBuilder::ApplyObjectMembers(GameObject* go, const json& rec, const std::string& ptr, File& file) {
  Transform* tr = go->transform();
  if (auto it = rec.find("active"); it != rec.end()) {
    // Only the own flag: activity in the hierarchy is worked out when the
    // objects are awoken.
    if (it->is_boolean()) GameObjectInternal::SetActiveSilently(*go, it->get<bool>());
    else file.log.Error(SceneFileLog::Child(ptr, "active"), "expected true or false" + Found(*it));
  }
  if (auto it = rec.find("layer"); it != rec.end()) {
    if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < 32) go->SetLayer(it->get<int>());
    else file.log.Error(SceneFileLog::Child(ptr, "layer"), "expected a layer number from 0 to 31, found " + it->dump());
  }
  // A number too large for a float is named as such, not as a wrong shape.
  auto wrong = [&](const char* key, const std::string& expected, const json& found) {
    const std::string beyond = JsonFieldReader::BeyondFloat(found);
    file.log.Error(SceneFileLog::Child(ptr, key),
                   beyond.empty() ? "expected " + expected + Found(found) : beyond + "; the pose keeps its value");
  };
  float f[3];
  if (auto it = rec.find("position"); it != rec.end()) {
    if (JsonFieldReader::ReadFloats(*it, f, 3)) tr->SetLocalPosition({f[0], f[1], f[2]});
    else wrong("position", "[x, y, z]", *it);
  }
  if (auto it = rec.find("rotation"); it != rec.end()) {
    Quaternion q;
    if (JsonFieldReader::ReadRotation(*it, q)) tr->SetLocalRotation(q);
    else wrong("rotation", "Euler degrees [x, y, z] or a quaternion [x, y, z, w]", *it);
  }
  if (auto it = rec.find("scale"); it != rec.end()) {
    // A single number scales all axes alike: 2 becomes (2, 2, 2). A number beyond the range of a
    // float is left for the error below.
    if (JsonFieldReader::ReadFloats(*it, f, 3)) tr->SetLocalScale({f[0], f[1], f[2]});
    else if (it->is_number() && JsonFieldReader::BeyondFloat(*it).empty()) tr->SetLocalScale(Vector3(it->get<float>()));
    else wrong("scale", "[x, y, z]", *it);
  }
}

void SceneBuilder::AddId(GameObject* go, const json& rec, const std::string& ptr, File& file) {
  auto it = rec.find("id");
  if (it == rec.end()) return;
  std::string iptr = SceneFileLog::Child(ptr, "id");
  if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
    file.log.Error(iptr, "expected an id (text)" + Found(*it));
    return;
  }
  const std::string& id = it->get_ref<const std::string&>();
  // The scope refuses a second use, so references by id keep leading to the first object.
  if (!file.scope.AddId(id, go)) {
    file.log.Error(iptr, "the id \"" + id + "\" is used twice in the file; the first object keeps it");
    return;
  }
  // Keyed by instance id, so the id from the file can be found again for the object.
  if (file.recordIds) SceneInternal::FileIds(scene_)[go->instanceId()] = id;
}

// With overrides set, a record first looks for a component the template already made and changes
// that one; otherwise, or when none is left, it makes a new one.
void SceneBuilder::ApplyComponents(GameObject* go, const json& list, const std::string& ptr, File& file,
                                   bool overrides) {
  if (!list.is_array()) {
    file.log.Error(ptr, "expected an array" + Found(list));
    return;
  }
  // Components already matched by an earlier record: with two of a type in the template, the first
  // record takes the first and the second record the second.
  std::vector<Component*> overridden;
  for (size_t i = 0; i < list.size(); ++i) {
    const json& rec = list[i];
    std::string cptr = SceneFileLog::Child(ptr, i);
    if (GameObjectInternal::Components(*go).size() > kMaxComponents) {
      file.log.Error(cptr, "more than the " + std::to_string(kMaxComponents) +
                               " components an object may have; this one and the rest are left out");
      break;
    }
    if (!rec.is_object()) {
      file.log.Error(cptr, "expected a component record" + Found(rec));
      continue;
    }
    ReportUnknownKeys(rec, kComponentKeys, cptr, file.log, "a component record");
    auto type = rec.find("type");
    if (type == rec.end() || !type->is_string()) {
      file.log.Error(cptr, "a component record needs its \"type\"");
      continue;
    }
    const std::string& typeName = type->get_ref<const std::string&>();
    std::string tptr = SceneFileLog::Child(cptr, "type");
    if (typeName == "Transform") {
      file.log.Error(tptr,
                     "every object has its Transform; set \"position\", \"rotation\" and \"scale\" on the object");
      continue;
    }
    Component* c = nullptr;
    if (overrides) {
      // The first component of that type not overridden yet.
      for (auto& owned : GameObjectInternal::Components(*go))
        if (owned->TypeName() == typeName &&
            std::find(overridden.begin(), overridden.end(), owned.get()) == overridden.end()) {
          c = owned.get();
          overridden.push_back(c);
          break;
        }
    }
    // Owns a new component until the object takes it over, so it is freed if it never gets that
    // far.
    std::unique_ptr<Component> made;
    if (!c) {
      made = ComponentRegistry::Create(typeName);
      if (!made) {
        file.log.Error(tptr, "unknown component type " + typeName);
        // Skips just this record; the components after it are still read.
        continue;
      }
      c = made.get();
    }
    if (auto en = rec.find("enabled"); en != rec.end()) {
      if (en->is_boolean()) c->set_enabled(en->get<bool>());
      else file.log.Error(SceneFileLog::Child(cptr, "enabled"), "expected true or false" + Found(*en));
    }
    // Only ownership moves, not the component, so c stays valid for reading the fields below.
    if (made) GameObjectInternal::AddComponent(*go, std::move(made));
    if (auto fields = rec.find("fields"); fields != rec.end())
      ReadFields(c, *fields, SceneFileLog::Child(cptr, "fields"), file);
  }
}

// First of two passes over the same fields: plain values are read now, and the record is queued so
// that ResolveReferences can read the references once all objects exist.
void SceneBuilder::ReadFields(Component* c, const json& fields, const std::string& ptr, File& file) {
  if (!fields.is_object()) {
    file.log.Error(ptr, "expected a record of fields" + Found(fields));
    return;
  }
  JsonFieldReader::Context ctx;
  ctx.log = &file.log;
  ctx.assets = &assets_;
  ctx.ownerType = c->TypeName();
  ctx.menuScene = menuScene_;
  JsonFieldReader reader(fields, ptr, JsonFieldReader::Pass::Values, ctx);
  c->VisitFields(reader);
  // Asked for in this pass only, so an unknown field is not logged a second time by the reference
  // pass.
  reader.ReportUnknownFields();
  // Stores pointers to the component, the JSON and the File, so all three must still exist when
  // the references are resolved.
  pending_.push_back({c, &fields, ptr, &file});
}

// Run once after everything is built and before activation, so component code sees its references
// filled in.
void SceneBuilder::ResolveReferences() {
  for (const Pending& p : pending_) {
    JsonFieldReader::Context ctx;
    ctx.log = &p.file->log;
    ctx.assets = &assets_;
    // Each entry uses the scope of the file it came from, so the same id in two templates leads
    // each to its own object.
    ctx.scope = &p.file->scope;
    ctx.ownerType = p.component->TypeName();
    ctx.menuScene = menuScene_;
    JsonFieldReader reader(*p.fields, p.pointer, JsonFieldReader::Pass::References, ctx);
    p.component->VisitFields(reader);
  }
  // A second call finds nothing to do, and the JSON documents are no longer needed after this.
  pending_.clear();
}

// For callers that build with the lifecycle suspended; call it after ResolveReferences.
void SceneBuilder::ActivateSubtree(GameObject* root) { SceneInternal::ActivateSubtree(root); }

}  // namespace engine
