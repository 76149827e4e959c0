#pragma once
// A tiny level for the end-to-end tests: a floor, a north wall in two linked
// halves and a short east wall, and three cube targets. TargetA (coral, with
// an ivory inner part) turns the north wall ivory, which TargetC (ivory) needs;
// TargetB (teal) goes against the east wall at any time. Seen from the start
// view (looking steeply down) nothing blends.
#include <string>

#include <nlohmann/json.hpp>

namespace e2e {

inline nlohmann::json Cube(const std::string& name, nlohmann::json pos, nlohmann::json scale, const std::string& mat,
                           const nlohmann::json& extra = nlohmann::json::array(), bool collider = true) {
  nlohmann::json comps = nlohmann::json::array();
  comps.push_back({{"type", "MeshFilter"}, {"fields", {{"mesh", {{"asset", "builtin:Cube"}}}}}});
  comps.push_back({{"type", "MeshRenderer"}, {"fields", {{"material", {{"asset", "materials/" + mat + ".json"}}}}}});
  if (collider) comps.push_back({{"type", "BoxCollider"}});
  for (auto& e : extra) comps.push_back(e);
  return {{"name", name}, {"position", pos}, {"scale", scale}, {"components", comps}};
}

inline nlohmann::json Target(const std::string& receiverId, const std::string& next = "") {
  nlohmann::json f = {{"receiverGroups", {{{"receivers", {{{"ref", "#" + receiverId}}}}}}}};
  if (!next.empty()) f["nextColorReference"] = {{"ref", next}};
  return {{"type", "RemovalTarget"}, {"fields", f}};
}

inline nlohmann::json Link(const std::string& id) {
  return {{"type", "BackgroundLink"}, {"fields", {{"adjacentObjects", {{{"ref", "#" + id}}}}}}};
}

// `targetBColor` other than "Teal" makes TargetB impossible to remove.
// `extraLevelObjects` go beside the Level object (a game controller, say).
inline std::string TinyRoomJson(const std::string& targetBColor = "Teal",
                                const nlohmann::json& extraLevelComponents = nlohmann::json::array()) {
  using nlohmann::json;
  json northA = Cube("NorthWallA", {2.6, 3, 5.1}, {5.2, 6, 0.2}, "Coral", json::array({Link("northB")}));
  northA["id"] = "northA";
  json northB = Cube("NorthWallB", {-2.6, 3, 5.1}, {5.2, 6, 0.2}, "Coral", json::array({Link("northA")}));
  northB["id"] = "northB";
  json east = Cube("EastWall", {5.1, 3, -3.5}, {0.2, 6, 3}, "Teal");
  east["id"] = "east";
  json a =
      Cube("TargetA", {3.5, 1.5, 4.5}, {0.6, 0.6, 0.6}, "Coral", json::array({Target("northA", "Room/TargetA/Inner")}));
  a["children"] = json::array({Cube("Inner", {0, 0, 0}, {0.5, 0.5, 0.5}, "Ivory", json::array(), false)});
  json b = Cube("TargetB", {-2, 1.5, -3.5}, {0.6, 0.6, 0.6}, targetBColor, json::array({Target("east")}));
  json c = Cube("TargetC", {-4.5, 1.5, -4}, {0.6, 0.6, 0.6}, "Ivory", json::array({Target("northB")}));
  json level = {{"name", "Level"},
                {"components", json::array({{{"type", "UsedMaterialProvider"},
                                             {"fields", {{"usedMaterial", {{"asset", "materials/Used.json"}}}}}},
                                            {{"type", "LevelStartController"}},
                                            {{"type", "LevelProgressController"}}})}};
  for (auto& e : extraLevelComponents) level["components"].push_back(e);
  json camera = {{"name", "Main Camera"},
                 {"rotation", {75, 225, 0}},
                 {"components", json::array({{{"type", "Camera"}},
                                             {{"type", "CameraMouseOrbit"},
                                              {"fields",
                                               {{"targetPosition", {0, 1.5, 0}},
                                                {"distanceHorizontal", 14},
                                                {"distanceVertical", 14},
                                                {"autoMovement", false},
                                                {"clampAngle", true},
                                                {"yMinLimit", -10},
                                                {"yMaxLimit", 80}}}}})}};
  json room = {{"name", "Room"},
               {"children",
                json::array({Cube("Floor", {0, -0.1, 0}, {10.4, 0.2, 10.4}, "Sand"), northA, northB, east, a, b, c})}};
  json scene = {{"format", 1}, {"objects", json::array({camera, level, room})}};
  return scene.dump(1);
}

}  // namespace e2e
