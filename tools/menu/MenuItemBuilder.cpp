/*
 * Loads a level's scene into a runtime of its own and condenses it into two JSON documents, the
 * menu item and its sky. One pass over the mesh renderers collects the parts, their joint bounds
 * and the use and colour of their materials. The bounds then give the scale and anchor for the
 * parts, and the material counts give the sky its base colour. Asset paths are written as
 * references, so meshes and materials are shared with the level and not copied.
 */
#include "tools/menu/MenuItemBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Transform.h"
#include "game/effects/ColourAssist.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;
using nlohmann::ordered_json;

namespace {

// Four decimals keep the files short and stable from run to run.
double Tidy(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4 + 0.0; }
// Tidy's added 0.0 turns a negative zero into a plain one: -0.00001 rounds to -0 and is written as
// 0.0, so tiny noise does not alter the files.
ordered_json Vec3Json(const Vector3& v) { return ordered_json::array({Tidy(v.x), Tidy(v.y), Tidy(v.z)}); }
ordered_json QuatJson(const Quaternion& q) { return ordered_json::array({Tidy(q.x), Tidy(q.y), Tidy(q.z), Tidy(q.w)}); }
// Alpha is written as 1 whatever the colour holds.
ordered_json ColorJson(const Color& c) { return ordered_json::array({Tidy(c.r), Tidy(c.g), Tidy(c.b), 1}); }

Color Mix(const Color& a, const Color& b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1);
}

}  // namespace

// out is filled only after both failure checks, so a false return leaves it as it was.
bool MenuItemBuilder::Build(const std::string& assetsRoot, const std::string& level, Item& out, std::string& error) {
  Runtime rt;
  rt.SetAssetsRoot(assetsRoot);
  int errors = 0;
  std::unique_ptr<Scene> scene = SceneLoader::LoadFile(assetsRoot + "/scenes/" + level + ".json", &errors);
  if (!scene) {
    error = "cannot read the scene " + level;
    return false;
  }
  GameObject* room = scene->FindObject("Room");
  std::vector<MeshRenderer*> renderers;
  // With a "Room" object only that root is searched; a scene without one offers all its roots.
  for (GameObject* root : scene->rootObjects()) {
    if (room && root != room) continue;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(false)) renderers.push_back(r);
  }

  struct Part {
    std::string name, mesh;
    std::vector<std::string> materials;
    Vector3 position, scale;
    Quaternion rotation;
  };
  std::vector<Part> parts;
  Bounds box;
  bool any = false;
  std::map<std::string, int> colorUse;  // material path -> renderers using it
  std::map<std::string, Color> colors;
  for (MeshRenderer* r : renderers) {
    MeshFilter* f = r->gameObject()->GetComponent<MeshFilter>();
    // The template names a mesh by its asset path, so a mesh without a path cannot be referred to
    // and its renderer is left out.
    if (!f || !f->sharedMesh() || f->sharedMesh()->path().empty()) continue;
    Part p;
    p.name = r->gameObject()->name();
    p.mesh = f->sharedMesh()->path();
    for (const auto& m : r->sharedMaterials()) {
      if (!m || m->path().empty()) continue;
      p.materials.push_back(m->path());
      // Counts material slots: a renderer that lists one material twice adds two.
      ++colorUse[m->path()];
      colors[m->path()] = m->HasProperty("_Color") ? m->GetColor("_Color") : Color::White();
    }
    if (p.materials.empty()) continue;
    Transform* t = r->transform();
    p.position = t->position();
    p.rotation = t->rotation();
    p.scale = t->lossyScale();
    parts.push_back(std::move(p));
    const Bounds b = r->bounds();
    // The first bounds replace the empty box, since growing the default one could draw in a point
    // that belongs to no part.
    if (any) box.Encapsulate(b);
    else box = b;
    any = true;
  }
  if (parts.empty()) {
    error = "the scene " + level + " has no mesh renderer with a mesh and material file under \"Room\"";
    return false;
  }

  const Vector3 size = box.size();
  // The small floor keeps the division below from hitting zero when the parts have no extent. A
  // room of 16 by 8 by 12 gives k = 3.2 / 16 = 0.2 and an item of 3.2 by 1.6 by 2.4.
  const float longest = std::max({size.x, size.y, size.z, 1e-3f});
  const float k = kItemSize / longest;
  // Centred in x and z, standing on y = 0.
  const Vector3 anchor(box.center.x, box.min().y, box.center.z);

  ordered_json model = ordered_json::array();
  for (const Part& p : parts) {
    ordered_json mats = ordered_json::array();
    for (const std::string& m : p.materials) mats.push_back({{"asset", m}});
    // Position and scale shrink by the same factor, so the rotation can stay as it is. With k =
    // 0.2 and the anchor at (2, 0, 0), a part at (7, 3, 0) lands at (1, 0.6, 0).
    model.push_back({{"name", p.name},
                     {"position", Vec3Json((p.position - anchor) * k)},
                     {"rotation", QuatJson(p.rotation)},
                     {"scale", Vec3Json(p.scale * k)},
                     {"components",
                      {{{"type", "MeshFilter"}, {"fields", {{"mesh", {{"asset", p.mesh}}}}}},
                       {{"type", "MeshRenderer"}, {"fields", {{"materials", mats}}}}}}});
  }
  // The colour assist's table of the level, so that its room in the menu
  // wears the same patterns as in play.
  std::vector<RemovalTarget*> targets;
  // Targets are gathered from all roots, not just from "Room".
  for (GameObject* root : scene->rootObjects())
    for (RemovalTarget* t : root->GetComponentsInChildren<RemovalTarget>(true)) targets.push_back(t);
  ordered_json assist = ordered_json::array();
  for (const Color& c : ColourAssist::GameplayColoursOf(targets)) assist.push_back(ColorJson(c));

  const std::string root = level + "Item";
  out.parts = static_cast<int>(parts.size());
  // The camera reference is a path through the item's own name, so root and the child's name must
  // stay in step with it. The camera origin sits at 45% of the item's height, 0.72 for an item 1.6
  // high.
  out.itemTemplate = {{"name", root},
                      {"components",
                       {{{"type", "MenuLevelItem"},
                         {"fields",
                          {{"cameraOrigin", {{"ref", root + "/CameraOrigin"}}},
                           {"skyboxMaterial", {{"asset", SkyPath(level)}}},
                           {"gameplayColours", assist}}}}}},
                      {"children",
                       {{{"name", "CameraOrigin"}, {"position", Vec3Json(Vector3(0, size.y * k * 0.45f, 0))}},
                        {{"name", "Model"}, {"children", model}}}}};

  // The sky: the room's most used colour, deepened below and lightened above.
  std::string main = colorUse.begin()->first;
  // Only a higher count replaces the choice, so a tie goes to the path that sorts first, the same
  // on each run. The map cannot be empty here, because every part kept above has at least one
  // counted material.
  for (const auto& [path, n] : colorUse)
    if (n > colorUse[main]) main = path;
  const Color c = colors[main];
  // A channel of 0.5 gives 0.5 + (0.12 - 0.5) * 0.6 = 0.272 for red in the dark colour and 0.5 +
  // 0.5 * 0.55 = 0.775 in the light one.
  out.skyMaterial = {{"name", level + " menu sky"},
                     {"shader", "Quindle/Sky"},
                     {"properties",
                      {{"_Color1", ColorJson(Mix(c, Color(0.12f, 0.13f, 0.18f, 1), 0.6f))},
                       {"_Color2", ColorJson(Mix(c, Color::White(), 0.55f))},
                       {"_Intensity", 1},
                       {"_Exponent", 1},
                       {"_DirectionYaw", 0},
                       {"_DirectionPitch", 0}}}};
  return true;
}
