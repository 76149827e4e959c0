/*
 * Turns the flat materials in an assets folder into palettes: each file name is split into a
 * palette and a colour, the matching files are read and grouped, and a group with enough colours
 * gets a background worked out from them. Load rebuilds the list from nothing, and Find searches
 * what the last Load left. Files that do not fit are skipped without an error.
 */
#include "tools/generate/PaletteSet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

// "DawnCoral" -> {"dawn", "coral"}; false for any other shape of name.
bool SplitMaterialName(const std::string& stem, std::string& palette, std::string& colour) {
  if (stem.size() < 4 || !std::isupper(static_cast<unsigned char>(stem[0]))) return false;
  size_t second = std::string::npos;
  for (size_t i = 1; i < stem.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stem[i]);
    if (std::isupper(c)) {
      if (second != std::string::npos) return false;  // a third word: a variant (a mirror twin)
      second = i;
    } else if (!std::islower(c)) {
      return false;
    }
  }
  // A single word fails here, and so does "DawnC", whose second word is one letter. For
  // "DawnCoral" `second` is 4, which cuts it into "Dawn" and "Coral".
  if (second == std::string::npos || second + 1 >= stem.size()) return false;
  palette = stem.substr(0, second);
  colour = stem.substr(second);
  palette[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(palette[0])));
  colour[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(colour[0])));
  return true;
}

bool ReadColour(const std::filesystem::path& file, Srgb& out, std::string* shader) {
  std::ifstream in(file);
  if (!in) return false;
  // With exceptions turned off, malformed JSON gives a discarded value, which the object test
  // below turns into false.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object()) return false;
  if (shader) *shader = doc.value("shader", "");
  const auto props = doc.find("properties");
  if (props == doc.end() || !props->is_object()) return false;
  const auto c = props->find("_Color");
  if (c == props->end() || !c->is_array() || c->size() < 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (!(*c)[i].is_number()) return false;
    out[i] = (*c)[i].get<double>();
  }
  return true;
}

}  // namespace

bool PaletteSet::Load(const std::string& assetsRoot, std::string& error, size_t minColours) {
  _palettes.clear();
  const std::filesystem::path folder = std::filesystem::path(assetsRoot) / "materials";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  if (ec) {
    error = "cannot read the materials folder " + folder.string() + " (" + ec.message() + ")";
    return false;
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, Palette> byName;
  for (const auto& f : files) {
    const std::string stem = f.stem().string();
    if (stem == "Used") {
      // The result is not checked: without a Used.json the grey keeps the value it had.
      ReadColour(f, _used, nullptr);
      continue;
    }
    std::string palette, colour, shader;
    Srgb rgb{};
    // The name is tested first, so a file with another shape of name is not opened; the shader is
    // compared last because ReadColour fills it in.
    if (!SplitMaterialName(stem, palette, colour) || !ReadColour(f, rgb, &shader) || shader != "Quindle/Flat") continue;
    Palette& p = byName[palette];
    p.name = palette;
    p.colours.push_back({colour, "materials/" + stem + ".json", rgb});
  }
  for (auto& [name, p] : byName) {
    if (p.colours.size() < minColours) continue;
    // The generator picks palettes and colours with seeded random numbers, so a seed gives the
    // same room again only if their order is fixed.
    std::sort(p.colours.begin(), p.colours.end(),
              [](const PaletteColour& a, const PaletteColour& b) { return a.name < b.name; });
    // A deep tint of the palette's mean: the rooms' backgrounds are dark and
    // of the palette's hue.
    Srgb mean{};
    for (const PaletteColour& c : p.colours)
      for (int i = 0; i < 3; ++i) mean[i] += c.rgb[i] / static_cast<double>(p.colours.size());
    // Channels from 0 to 1 land between 0.06 and 0.28, in steps of 0.01: a mean of 0.8 gives
    // 0.236, stored as 0.24.
    for (int i = 0; i < 3; ++i) p.background[i] = std::round((0.06 + 0.22 * mean[i]) * 100) / 100;
    _palettes.push_back(std::move(p));
  }
  if (_palettes.empty()) {
    error = "no palette materials in " + folder.string();
    return false;
  }
  return true;
}

// The pointer leads into _palettes, so the next Load invalidates it.
const Palette* PaletteSet::Find(const std::string& name) const {
  for (const Palette& p : _palettes)
    if (p.name == name) return &p;
  return nullptr;
}
