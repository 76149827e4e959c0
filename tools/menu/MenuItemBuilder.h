#pragma once
// MenuItemBuilder: makes the level select's item for a level: a small copy of
// the level's room (every mesh renderer under its "Room" object, with the
// level's own meshes and materials), scaled into a box of kItemSize world
// units and standing on y = 0, with a camera origin above its middle and a
// sky look taken from the room's colours. The results are JSON documents in
// the scene-file format: a template for the item and a material for its sky.
#include <string>

#include <nlohmann/json.hpp>

class MenuItemBuilder {
 public:
  struct Item {                           // NOLINT(bugprone-exception-escape): json members, made empty, do not throw
    nlohmann::ordered_json itemTemplate;  // resources/MenuItems/<Level>.json
    nlohmann::ordered_json skyMaterial;   // materials/MenuSky/<Level>.json
    int parts = 0;                        // mesh renderers copied
  };

  // World units of the item's longest side.
  static constexpr float kItemSize = 3.2f;

  // `assetsRoot` is the assets folder the level's scene and assets are read
  // from. False, with `error` set, when the level cannot be read or has
  // nothing to show.
  static bool Build(const std::string& assetsRoot, const std::string& level, Item& out, std::string& error);

  static std::string TemplatePath(const std::string& level) { return "resources/MenuItems/" + level + ".json"; }
  static std::string SkyPath(const std::string& level) { return "materials/MenuSky/" + level + ".json"; }
};
