#pragma once
// MeshFont: which mesh draws which letter, read from a file, for the quote
// generator (MeshTextGenerator.h). Stored as JSON (docs/mesh-font.md):
//
//   { "spacing": [0.1, 0.5], "spaceWidth": 0.15,
//     "characterMeshes": ["meshes/font/A_upper.obj", ...],
//     "characterMap": [{"character": "A", "mesh": "meshes/font/A_upper.obj"}, ...] }
//
// A letter mesh is named after its character: the first character of its
// name, or the punctuation its name spells ("comma", "questionMark", ...).
// Its advance lies along its own y axis; the generator turns it into place.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace engine {
class Mesh;
}

struct CharMesh {
  char16_t character = 0;
  std::shared_ptr<engine::Mesh> mesh;
};

class MeshFont : public engine::Asset {
 public:
  // A font file lists at most this many meshes and map entries (one for
  // each 16-bit character); a longer list refuses the font.
  static constexpr size_t kMaxGlyphs = 65'536;

  engine::Vector2 spacing{0.1f, 0.5f};                // x: gap after each letter, y: line height (world units)
  float spaceWidth = 0.15f;                           // advance of a space
  std::optional<std::vector<CharMesh>> characterMap;  // unset until mapped
  std::vector<std::shared_ptr<engine::Mesh>> characterMeshes;

  // Builds characterMap from characterMeshes, one entry per mesh in order,
  // logging each mapping; a mesh without a name is an error and leaves a blank
  // entry at the end.
  void OnMapCharactersClicked();
  // The character a mesh of this name stands for (0 for an empty name).
  static char16_t CharacterForName(const std::string& name);
  // The first entry for `c` (case-sensitive); nullptr when there is none.
  const CharMesh* Find(char16_t c) const;

  // Reads a font file (path under the assets folder). nullptr after an error
  // line naming the file and the place.
  static std::shared_ptr<MeshFont> Load(const std::string& relPath);
  // The JSON text of this font, in the form Load reads; mesh paths are those
  // the meshes were loaded from.
  std::string ToJson() const;
  // Makes the asset database load ".meshfont.json" files as fonts.
  static void RegisterLoaderInternal();
};
