#pragma once
// PaletteSet: the palettes a generated room may take its colours from, read
// from the flat palette materials the level tools write into the assets
// (materials/<Palette><Colour>.json, such as DawnCoral.json), so that the
// game on a device, which has no level tools, sees the same palettes.
#include <map>
#include <string>
#include <vector>

#include "tools/generate/ColourVision.h"

struct PaletteColour {
  std::string name;      // "coral"
  std::string material;  // "materials/DawnCoral.json"
  Srgb rgb{};
};

struct Palette {
  std::string name;  // "dawn"
  std::vector<PaletteColour> colours;  // by name
  Srgb background{};  // the camera's clear colour for this palette
};

class PaletteSet {
 public:
  // Reads `assetsRoot`/materials. Palettes with fewer than `minColours`
  // colours are left out. `error` says why none could be read.
  bool Load(const std::string& assetsRoot, std::string& error, size_t minColours = 4);

  const std::vector<Palette>& palettes() const { return _palettes; }
  const Palette* Find(const std::string& name) const;
  // The grey that a removal without a next colour leaves (materials/Used.json).
  const Srgb& used() const { return _used; }

 private:
  std::vector<Palette> _palettes;  // by name
  Srgb _used{0.82, 0.82, 0.80};
};
